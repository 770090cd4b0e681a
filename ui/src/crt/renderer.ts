// The CRT renderer: the decoded television signal drawn on a canvas as a glowing tube, on WebGL2.
// The light of every line (interpolated, through the gamma, spread along the line) and the glow
// are kept in images per signal and gamma; the mask, beam, glow amount, blend and view only cost
// the one tube pass.

import { BLUR, DOWN, LIGHT, TUBE, VERTEX } from "./shaders";
import {
  clampUnit,
  fitViewOf,
  halfBandTaps,
  headroomGain,
  MASKS,
  maskStrengthOf,
  NO_SIGNAL,
  signalLengthError,
  transmissionOf,
  type MaskKind,
  type ScreenView,
  type SignalGeometry,
} from "./tube_math";

export interface RenderOptions {
  mask?: MaskKind;
  maskStrength?: number;
  maskPitch?: number;
  beam?: number;
  glow?: number;
  gamma?: number;
  overscan?: number;
  /** Frame 1's share of the light. */
  frame?: number;
  view?: ScreenView;
}

export interface RenderResult {
  /** The share of light left: gain × transmission. */
  level: number;
  gain: number;
  transmission: number;
  view: ScreenView;
}

export const RENDER_DEFAULTS = {
  mask: "slot" as MaskKind,
  maskStrength: 0.3,
  maskPitch: 1.15,
  beam: 0.55,
  glow: 0.12,
  gamma: 2.2,
  overscan: 0,
  frame: 0,
};

interface Signal {
  data: Uint16Array | Float32Array;
  width: number;
  height: number;
  frames: number;
  geometry: SignalGeometry;
}

interface Image {
  tex: WebGLTexture;
  fbo: WebGLFramebuffer;
  w: number;
  h: number;
}

type ProgramName = "light" | "blur" | "down" | "tube";

interface Program {
  prog: WebGLProgram;
  at: Map<string, WebGLUniformLocation | null>;
}

const SOURCES: Record<ProgramName, string> = { light: LIGHT, blur: BLUR, down: DOWN, tube: TUBE };

export class CrtRenderer {
  readonly canvas: HTMLCanvasElement;
  private readonly gl: WebGL2RenderingContext;
  private vao: WebGLVertexArrayObject | null = null;
  private progs: Partial<Record<ProgramName, Program>> = {};
  private enc8 = false;
  private lost = false;
  private sigTex: WebGLTexture | null = null;
  private signal: Signal | null = null;
  private signalVersion = 0;
  /** The held signal is on the graphics processor (not so when it arrived during a loss). */
  private uploaded = false;
  private light: Image[] = [];
  private glow: Image[] = [];
  private scratch: Image[] = [];
  private lightKey = "";
  private glowKey = "";
  private readonly onLost = (e: Event) => {
    e.preventDefault();
    this.lost = true;
  };
  private readonly onRestored = () => {
    this.lost = false;
    this.init();
    this.upload();
  };

  constructor(canvas: HTMLCanvasElement) {
    this.canvas = canvas;
    canvas.addEventListener("webglcontextlost", this.onLost);
    canvas.addEventListener("webglcontextrestored", this.onRestored);
    const gl = canvas.getContext("webgl2", {
      alpha: false,
      antialias: false,
      depth: false,
      stencil: false,
      premultipliedAlpha: false,
      preserveDrawingBuffer: false,
    });
    if (!gl) {
      this.removeHandlers();
      throw new Error("WebGL2 is not available");
    }
    this.gl = gl;
    try {
      this.init();
    } catch (error) {
      this.removeHandlers();
      throw error;
    }
  }

  /** Whether the intermediate images are 8-bit (no float render targets here). */
  get eightBit(): boolean {
    return this.enc8;
  }

  setSignal(data: Uint16Array | Float32Array, width: number, height: number, geometry: SignalGeometry): void {
    const wrong = signalLengthError(data.length, width, height);
    if (wrong) throw new Error(wrong);
    this.signal = { data, width, height, frames: data.length / (width * height * 3), geometry };
    this.uploaded = false;
    this.upload();
  }

  fitView(overscan: number): ScreenView {
    if (!this.signal) throw new Error(NO_SIGNAL);
    return fitViewOf(this.signal.geometry, overscan);
  }

  render(options: RenderOptions = {}): RenderResult {
    const signal = this.signal;
    if (!signal) throw new Error(NO_SIGNAL);
    const o = { ...RENDER_DEFAULTS, ...definedOf(options) };
    const view = options.view ?? fitViewOf(signal.geometry, o.overscan);
    const gain = headroomGain(o.beam);
    const transmission = transmissionOf(o.mask, o.maskStrength);
    const result = { level: gain * transmission, gain, transmission, view };
    if (this.lost || !this.uploaded || this.gl.isContextLost()) return result;
    this.prepare(signal, o.gamma, o.glow > 0);
    this.drawTube(signal, o, view, gain, transmission);
    return result;
  }

  dispose(): void {
    this.removeHandlers();
    this.freeImages();
    const gl = this.gl;
    if (this.sigTex) gl.deleteTexture(this.sigTex);
    for (const p of Object.values(this.progs)) gl.deleteProgram(p.prog);
    if (this.vao) gl.deleteVertexArray(this.vao);
    this.sigTex = null;
    this.progs = {};
    this.vao = null;
    this.signal = null;
    this.uploaded = false;
  }

  private removeHandlers(): void {
    this.canvas.removeEventListener("webglcontextlost", this.onLost);
    this.canvas.removeEventListener("webglcontextrestored", this.onRestored);
  }

  private init(): void {
    const gl = this.gl;
    this.enc8 = !floatTargets(gl);
    this.vao = gl.createVertexArray();
    this.progs = {};
    for (const name of Object.keys(SOURCES) as ProgramName[]) this.progs[name] = this.program(SOURCES[name]);
    this.sigTex = null;
    this.light = [];
    this.glow = [];
    this.scratch = [];
    this.lightKey = "";
    this.glowKey = "";
  }

  private program(fragment: string): Program {
    const gl = this.gl;
    const shader = (type: number, source: string) => {
      const s = gl.createShader(type)!;
      gl.shaderSource(s, source);
      gl.compileShader(s);
      if (!gl.getShaderParameter(s, gl.COMPILE_STATUS) && !gl.isContextLost()) {
        throw new Error(`CRT shader: ${gl.getShaderInfoLog(s) ?? ""}`);
      }
      return s;
    };
    const vs = shader(gl.VERTEX_SHADER, VERTEX);
    const fs = shader(gl.FRAGMENT_SHADER, fragment);
    const prog = gl.createProgram()!;
    gl.attachShader(prog, vs);
    gl.attachShader(prog, fs);
    gl.linkProgram(prog);
    gl.deleteShader(vs);
    gl.deleteShader(fs);
    if (!gl.getProgramParameter(prog, gl.LINK_STATUS) && !gl.isContextLost()) {
      throw new Error(`CRT program: ${gl.getProgramInfoLog(prog) ?? ""}`);
    }
    return { prog, at: new Map() };
  }

  private upload(): void {
    const signal = this.signal;
    if (this.lost || !signal) return;
    const gl = this.gl;
    if (!this.sigTex) this.sigTex = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D_ARRAY, this.sigTex);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    const half = signal.data instanceof Uint16Array;
    gl.texImage3D(
      gl.TEXTURE_2D_ARRAY, 0, half ? gl.RGB16F : gl.RGB32F, signal.width, signal.height, signal.frames, 0,
      gl.RGB, half ? gl.HALF_FLOAT : gl.FLOAT, signal.data,
    );
    for (const p of [gl.TEXTURE_MIN_FILTER, gl.TEXTURE_MAG_FILTER]) gl.texParameteri(gl.TEXTURE_2D_ARRAY, p, gl.NEAREST);
    for (const p of [gl.TEXTURE_WRAP_S, gl.TEXTURE_WRAP_T]) gl.texParameteri(gl.TEXTURE_2D_ARRAY, p, gl.CLAMP_TO_EDGE);
    this.signalVersion++;
    this.uploaded = true;
    this.lightKey = "";
    this.glowKey = "";
  }

  private makeImage(w: number, h: number): Image {
    const gl = this.gl;
    const tex = gl.createTexture()!;
    gl.bindTexture(gl.TEXTURE_2D, tex);
    if (this.enc8) gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, w, h, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
    else gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA16F, w, h, 0, gl.RGBA, gl.HALF_FLOAT, null);
    for (const p of [gl.TEXTURE_MIN_FILTER, gl.TEXTURE_MAG_FILTER]) gl.texParameteri(gl.TEXTURE_2D, p, gl.LINEAR);
    for (const p of [gl.TEXTURE_WRAP_S, gl.TEXTURE_WRAP_T]) gl.texParameteri(gl.TEXTURE_2D, p, gl.CLAMP_TO_EDGE);
    const fbo = gl.createFramebuffer()!;
    gl.bindFramebuffer(gl.FRAMEBUFFER, fbo);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, tex, 0);
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    return { tex, fbo, w, h };
  }

  private freeImages(): void {
    for (const image of [...this.light, ...this.glow, ...this.scratch]) {
      this.gl.deleteTexture(image.tex);
      this.gl.deleteFramebuffer(image.fbo);
    }
    this.light = [];
    this.glow = [];
    this.scratch = [];
  }

  private prepare(signal: Signal, gamma: number, wantGlow: boolean): void {
    const key = `${this.signalVersion}|${gamma}`;
    if (this.lightKey === key && (!wantGlow || this.glowKey === key)) return;
    const { geometry: g, frames } = signal;
    const sub = Math.round(2 * g.samplesPerPixel);
    const fineW = 2 * signal.width;
    const lines = g.lines;
    const fits = (images: Image[], w: number) => images.length === frames && images.every((i) => i.w === w && i.h === lines);
    if (!fits(this.light, fineW) || (this.glow.length > 0 && !fits(this.glow, g.screenW))) {
      this.freeImages();
      for (let m = 0; m < frames; m++) this.light.push(this.makeImage(fineW, lines));
      this.scratch = [this.makeImage(fineW, lines), this.makeImage(g.screenW, lines), this.makeImage(g.screenW, lines)];
      this.lightKey = "";
      this.glowKey = "";
    }
    if (wantGlow && this.glow.length === 0) for (let m = 0; m < frames; m++) this.glow.push(this.makeImage(g.screenW, lines));

    const gl = this.gl;
    gl.bindVertexArray(this.vao);
    const [s0, s1, s2] = this.scratch as [Image, Image, Image];
    if (this.lightKey !== key) {
      const taps = halfBandTaps();
      for (let m = 0; m < frames; m++) {
        this.pass("light", s0, (u) => {
          gl.activeTexture(gl.TEXTURE0);
          gl.bindTexture(gl.TEXTURE_2D_ARRAY, this.sigTex);
          gl.uniform1i(u("uSig"), 0);
          gl.uniform1i(u("uLayer"), m);
          gl.uniform1i(u("uSamples"), signal.width);
          gl.uniform1fv(u("uTap"), taps);
          gl.uniform1f(u("uGammaExp"), gamma / 2.2);
        });
        this.blur(s0, this.light[m]!, [1, 0], (0.35 / g.pixelAspect) * sub);
      }
    }
    if (wantGlow) {
      for (let m = 0; m < frames; m++) {
        this.pass("down", s1, (u) => {
          this.bindImage(0, this.light[m]!);
          gl.uniform1i(u("uSrc"), 0);
          gl.uniform1i(u("uSub"), sub);
        });
        this.blur(s1, s2, [1, 0], 2.5 / g.pixelAspect);
        this.blur(s2, this.glow[m]!, [0, 1], 2.5);
      }
      this.glowKey = key;
    }
    this.lightKey = key;
  }

  private blur(from: Image, to: Image, dir: [number, number], sigma: number): void {
    const gl = this.gl;
    this.pass("blur", to, (u) => {
      this.bindImage(0, from);
      gl.uniform1i(u("uSrc"), 0);
      gl.uniform2i(u("uDir"), dir[0], dir[1]);
      gl.uniform1f(u("uSigma"), sigma);
      gl.uniform1i(u("uRadius"), Math.ceil(4 * sigma));
    });
  }

  private bindImage(unit: number, image: Image): void {
    this.gl.activeTexture(this.gl.TEXTURE0 + unit);
    this.gl.bindTexture(this.gl.TEXTURE_2D, image.tex);
  }

  /** Draws one program over a whole target (an image, or the canvas for null). */
  private pass(name: ProgramName, target: Image | null, setUniforms: (at: (name: string) => WebGLUniformLocation | null) => void): void {
    const gl = this.gl;
    const p = this.progs[name]!;
    gl.useProgram(p.prog);
    const at = (u: string) => {
      if (!p.at.has(u)) p.at.set(u, gl.getUniformLocation(p.prog, u));
      return p.at.get(u) ?? null;
    };
    gl.bindFramebuffer(gl.FRAMEBUFFER, target ? target.fbo : null);
    gl.viewport(0, 0, target ? target.w : gl.drawingBufferWidth, target ? target.h : gl.drawingBufferHeight);
    gl.uniform1i(at("uEnc8"), this.enc8 ? 1 : 0);
    setUniforms(at);
    gl.drawArrays(gl.TRIANGLES, 0, 3);
  }

  private drawTube(signal: Signal, o: typeof RENDER_DEFAULTS, view: ScreenView, gain: number, transmission: number): void {
    const gl = this.gl;
    const g = signal.geometry;
    const two = signal.frames > 1;
    const light0 = this.light[0]!;
    const light1 = two ? this.light[1]! : light0;
    const glows = this.glow.length > 0;
    const glow0 = glows ? this.glow[0]! : light0;
    const glow1 = glows ? this.glow[two ? 1 : 0]! : light0;
    const strength = maskStrengthOf(o.mask, o.maskStrength);
    gl.bindVertexArray(this.vao);
    this.pass("tube", null, (u) => {
      [light0, light1, glow0, glow1].forEach((image, unit) => this.bindImage(unit, image));
      ["uLight0", "uLight1", "uGlow0", "uGlow1"].forEach((name, unit) => gl.uniform1i(u(name), unit));
      gl.uniform1i(u("uFrames"), signal.frames);
      gl.uniform1f(u("uBlend"), clampUnit(o.frame));
      gl.uniform4f(u("uView"), view.x, view.y, view.w, view.h);
      gl.uniform2f(u("uCanvas"), gl.drawingBufferWidth, gl.drawingBufferHeight);
      gl.uniform1f(u("uSpp"), g.samplesPerPixel);
      gl.uniform1f(u("uOff"), g.sampleOffset);
      gl.uniform1f(u("uFineW"), 2 * signal.width);
      gl.uniform1f(u("uLines"), g.lines);
      gl.uniform1f(u("uScreenW"), g.screenW);
      gl.uniform1f(u("uAspect"), g.pixelAspect);
      gl.uniform1f(u("uBeam"), o.beam);
      gl.uniform1f(u("uReach"), Math.min(3, 4 * 0.77 * o.beam));
      gl.uniform1f(u("uGain"), gain);
      gl.uniform1i(u("uMask"), strength === 0 ? 0 : MASKS[o.mask].id);
      gl.uniform1f(u("uMaskStrength"), strength);
      gl.uniform1f(u("uPitch"), (g.pixelAspect * (1 - 2 * o.overscan)) / o.maskPitch);
      gl.uniform1f(u("uGlowAmt"), glows ? o.glow : 0);
      gl.uniform1f(u("uTrans"), transmission);
    });
  }
}

/** Whether half-float images can be drawn into here. */
function floatTargets(gl: WebGL2RenderingContext): boolean {
  if (!gl.getExtension("EXT_color_buffer_float") && !gl.getExtension("EXT_color_buffer_half_float")) return false;
  const tex = gl.createTexture();
  const fbo = gl.createFramebuffer();
  gl.bindTexture(gl.TEXTURE_2D, tex);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA16F, 4, 4, 0, gl.RGBA, gl.HALF_FLOAT, null);
  gl.bindFramebuffer(gl.FRAMEBUFFER, fbo);
  gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, tex, 0);
  const complete = gl.checkFramebufferStatus(gl.FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE;
  gl.bindFramebuffer(gl.FRAMEBUFFER, null);
  gl.deleteFramebuffer(fbo);
  gl.deleteTexture(tex);
  return complete;
}

function definedOf<T extends object>(o: T): Partial<T> {
  return Object.fromEntries(Object.entries(o).filter(([, v]) => v !== undefined)) as Partial<T>;
}
