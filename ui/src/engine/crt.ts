// The television simulation as the interface asks for it: the frame's facts as JSON, the decoded
// R', G', B' samples as half-precision floats beside it.

export type VicChip = "6569" | "6567r8" | "6567r56a";

export interface CrtOptions {
  connection?: "composite" | "yc" | "rgb";
  decoder?: "notch" | "comb";
  chroma?: "tv" | "iq";
  delayLine?: boolean;
  /** Degrees, −30..30. */
  phaseError?: number;
  saturation?: number;
  brightness?: number;
  contrast?: number;
}

export interface CrtSignalArgs {
  vic?: VicChip;
  /** Used only by the formats without a border of their own; its low four bits count. */
  border?: number;
  options?: CrtOptions;
}

export interface CrtSignalReply {
  standard: "pal" | "ntsc";
  vic: string;
  samples: number;
  lines: number;
  frames: number;
  samplesPerPixel: number;
  sampleOffset: number;
  pixelAspect: number;
  screenW: number;
  screenH: number;
  topRaster: number;
  visX: number;
  visW: number;
  x0: number;
  windowX: number;
  windowY: number;
  picture: [number, number, number, number];
  frameHz: number;
  fscMhz: number;
  sampleRateMhz: number;
  ms: number;
}

/** How many half floats a frame reply carries: three per sample, line after line, frame after frame. */
export function crtValueCount(reply: Pick<CrtSignalReply, "samples" | "lines" | "frames">): number {
  return reply.samples * reply.lines * 3 * reply.frames;
}

/** IEEE half-precision floats, little-endian, as 32-bit floats; a trailing odd byte is ignored. */
export function decodeHalfFloats(bytes: Uint8Array): Float32Array {
  const out = new Float32Array(bytes.length >> 1);
  for (let i = 0; i < out.length; i++) {
    const bits = (bytes[2 * i] ?? 0) | ((bytes[2 * i + 1] ?? 0) << 8);
    const sign = bits & 0x8000 ? -1 : 1;
    const exponent = (bits >> 10) & 0x1f;
    const fraction = bits & 0x3ff;
    if (exponent === 0) out[i] = sign * fraction * 2 ** -24;
    else if (exponent === 0x1f) out[i] = fraction ? NaN : sign * Infinity;
    else out[i] = sign * (1 + fraction / 1024) * 2 ** (exponent - 15);
  }
  return out;
}
