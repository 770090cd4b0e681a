// The numbers the tube is drawn with that need no graphics processor: the half-band taps, the
// headroom gain of a beam, what a mask lets through, and the fitted view of the screen.

export type MaskKind = "none" | "aperture" | "slot" | "shadow";

/** A rectangle of the screen, in hires pixels across and lines down. */
export interface ScreenView {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** What the renderer reads of the `crt_signal` reply. */
export interface SignalGeometry {
  samplesPerPixel: number;
  sampleOffset: number;
  pixelAspect: number;
  screenW: number;
  screenH: number;
  lines: number;
}

/** The mean share of light a mask at full strength lets through, and its number in the tube program. */
export const MASKS: Record<MaskKind, { transmission: number; id: number }> = {
  none: { transmission: 1, id: 0 },
  aperture: { transmission: 1 / 3, id: 1 },
  slot: { transmission: 0.82 / 3, id: 2 },
  shadow: { transmission: 0.8 / 3, id: 3 },
};

function sinc(s: number): number {
  return s === 0 ? 1 : Math.sin(Math.PI * s) / (Math.PI * s);
}

/** The four taps of the half-band interpolator, those of both sides adding up to 1. */
export function halfBandTaps(): [number, number, number, number] {
  const w = [0.5, 1.5, 2.5, 3.5].map((s) => sinc(s) * sinc(s / 4));
  const sum = 2 * w.reduce((a, b) => a + b, 0);
  return w.map((v) => v / sum) as [number, number, number, number];
}

/** Dims the picture so that a white field's brightest point (a line's centre) is white. */
export function headroomGain(beam: number): number {
  const n = 0.77 * beam * Math.SQRT2;
  let a = 0;
  for (let u = -3; u <= 3; u++) a += Math.exp(-(u * u) / (n * n)) / (n * Math.sqrt(Math.PI));
  return Math.min(1, 1 / a);
}

export function clampUnit(v: number): number {
  return Math.min(1, Math.max(0, v));
}

/** The mask's strength as drawn: nothing for "none". */
export function maskStrengthOf(mask: MaskKind, strength: number): number {
  return mask === "none" ? 0 : clampUnit(strength);
}

/** The mean transmission of the mask at its strength. */
export function transmissionOf(mask: MaskKind, strength: number): number {
  const s = maskStrengthOf(mask, strength);
  return 1 - s + s * MASKS[mask].transmission;
}

/** The whole screen less the overscan at each edge. */
export function fitViewOf(geometry: Pick<SignalGeometry, "screenW" | "screenH">, overscan: number): ScreenView {
  return {
    x: overscan * geometry.screenW,
    y: overscan * geometry.screenH,
    w: (1 - 2 * overscan) * geometry.screenW,
    h: (1 - 2 * overscan) * geometry.screenH,
  };
}

/** The failure of a signal whose length isn't whole RGB frames, or null for a good one. */
export function signalLengthError(n: number, width: number, height: number): string | null {
  const frame = width * height * 3;
  if (n > 0 && frame > 0 && n % frame === 0) return null;
  return `signal: ${n} values isn't a whole number of ${width} x ${height} RGB frames`;
}

export const NO_SIGNAL = "no signal yet: setSignal() first";
