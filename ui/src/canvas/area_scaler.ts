// Draws the picture at zooms that are not a whole number of device pixels by averaging, in linear
// light, the picture pixels each device pixel covers.

import type { DeviceGeometry } from "./geometry";

/** One triangle over the whole target, made from the vertex index alone: shared by every full-target pass. */
export const VERTEX = `#version 300 es
precision highp float;
void main() {
  // One triangle over the whole viewport, from the vertex index alone.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}`;

const FRAGMENT = `#version 300 es
precision highp float;
uniform sampler2D uTex;
uniform vec2 uOrigin;
uniform vec2 uSize;
uniform vec2 uPic;
uniform float uH;
out vec4 outColor;

vec3 toLinear(vec3 c) {
  return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}
vec3 toSrgb(vec3 l) {
  return mix(l * 12.92, 1.055 * pow(l, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), l));
}

void main() {
  vec2 d = vec2(floor(gl_FragCoord.x), uH - 1.0 - floor(gl_FragCoord.y));
  vec2 a = (d - uOrigin) / uSize;
  vec2 b = (d + 1.0 - uOrigin) / uSize;
  vec2 a0 = clamp(a, vec2(0.0), uPic);
  vec2 b0 = clamp(b, vec2(0.0), uPic);
  if (b0.x <= a0.x || b0.y <= a0.y) discard;
  vec3 sum = vec3(0.0);
  float area = 0.0;
  vec2 first = floor(a0);
  for (int j = 0; j < 16; j++) {
    float y = first.y + float(j);
    if (y >= b0.y) break;
    float oy = min(y + 1.0, b0.y) - max(y, a0.y);
    for (int i = 0; i < 16; i++) {
      float x = first.x + float(i);
      if (x >= b0.x) break;
      float ox = min(x + 1.0, b0.x) - max(x, a0.x);
      float wgt = ox * oy;
      sum += toLinear(texelFetch(uTex, ivec2(int(x), int(y)), 0).rgb) * wgt;
      area += wgt;
    }
  }
  vec3 colour = toSrgb(sum / max(area, 1e-9));
  float cover = clamp(area / ((b.x - a.x) * (b.y - a.y)), 0.0, 1.0);
  outColor = vec4(colour * cover, cover);
}`;

export interface AreaScaler {
  /** The scaler's own canvas, which holds the last rendering. */
  canvas: HTMLCanvasElement;
  lost(): boolean;
  /** Renders the picture over a backing store of bw × bh device pixels. */
  render(picture: HTMLCanvasElement, version: number, at: DeviceGeometry, bw: number, bh: number): void;
}

function shader(gl: WebGL2RenderingContext, type: number, text: string): WebGLShader | string {
  const s = gl.createShader(type);
  if (!s) return "no shader";
  gl.shaderSource(s, text);
  gl.compileShader(s);
  if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) return gl.getShaderInfoLog(s) ?? "";
  return s;
}

/** The scaler, or why it can't be had: "no WebGL2", "pixel shader: …", "pixel program: …". */
export function createAreaScaler(): AreaScaler | string {
  const canvas = document.createElement("canvas");
  const gl = canvas.getContext("webgl2", { alpha: true, antialias: false, depth: false, stencil: false, premultipliedAlpha: true });
  if (!gl) return "no WebGL2";
  const vs = shader(gl, gl.VERTEX_SHADER, VERTEX);
  if (typeof vs === "string") return `pixel shader: ${vs}`;
  const fs = shader(gl, gl.FRAGMENT_SHADER, FRAGMENT);
  if (typeof fs === "string") return `pixel shader: ${fs}`;
  const program = gl.createProgram();
  gl.attachShader(program, vs);
  gl.attachShader(program, fs);
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return `pixel program: ${gl.getProgramInfoLog(program) ?? ""}`;
  let contextLost = false;
  canvas.addEventListener("webglcontextlost", (e) => {
    e.preventDefault();
    contextLost = true;
  });
  const texture = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, texture);
  for (const [k, v] of [
    [gl.TEXTURE_MIN_FILTER, gl.NEAREST], [gl.TEXTURE_MAG_FILTER, gl.NEAREST],
    [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE], [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE],
  ] as const) gl.texParameteri(gl.TEXTURE_2D, k, v);
  const vao = gl.createVertexArray();
  const where = (name: string) => gl.getUniformLocation(program, name);
  const u = { tex: where("uTex"), origin: where("uOrigin"), size: where("uSize"), pic: where("uPic"), h: where("uH") };
  let uploaded = -1;

  return {
    canvas,
    lost: () => contextLost || gl.isContextLost(),
    render(picture, version, at, bw, bh) {
      if (canvas.width !== bw) canvas.width = bw;
      if (canvas.height !== bh) canvas.height = bh;
      gl.viewport(0, 0, bw, bh);
      gl.useProgram(program);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, texture);
      if (version !== uploaded) {
        gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
        gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, gl.RGBA, gl.UNSIGNED_BYTE, picture);
        uploaded = version;
      }
      gl.uniform1i(u.tex, 0);
      gl.uniform2f(u.origin, at.ox, at.oy);
      gl.uniform2f(u.size, at.dx, at.dy);
      gl.uniform2f(u.pic, picture.width, picture.height);
      gl.uniform1f(u.h, bh);
      gl.clearColor(0, 0, 0, 0);
      gl.clear(gl.COLOR_BUFFER_BIT);
      gl.bindVertexArray(vao);
      gl.drawArrays(gl.TRIANGLES, 0, 3);
    },
  };
}
