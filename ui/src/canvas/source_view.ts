// Where the source view lays out the source picture and the part of it the format's canvas takes.

export interface SourceLayout {
  /** CSS pixels per source pixel. */
  k: number;
  /** Where the source's top left lies on the canvas. */
  at: [number, number];
  /** The crop in source pixels, clamped to −1 to 2 source sizes. */
  crop: [number, number, number, number];
  /** The left edge of the FLI band's share left of the crop, in source pixels. */
  bandLeft: number;
}

/**
 * The box shown is the source joined with the crop (and the band left of it), scaled to fit the
 * canvas with a margin of 32 pixels a side and centred. `band` is the band's width over the
 * picture's.
 */
export function sourceBox(
  size: [number, number],
  crop: readonly (number | null)[],
  band: number,
  canvas: [number, number],
): SourceLayout {
  const [sw, sh] = size;
  const clamp = (v: number | null | undefined, s: number, whole: number) =>
    typeof v === "number" && Number.isFinite(v) ? Math.min(2 * s, Math.max(-s, v)) : whole;
  const c: [number, number, number, number] = [clamp(crop[0], sw, 0), clamp(crop[1], sh, 0), clamp(crop[2], sw, sw), clamp(crop[3], sh, sh)];
  const bandLeft = c[0] - (c[2] - c[0]) * Math.max(0, band);
  const box = [Math.min(0, bandLeft), Math.min(0, c[1]), Math.max(sw, c[2]), Math.max(sh, c[3])];
  const bw = Math.max(1e-9, box[2]! - box[0]!);
  const bh = Math.max(1e-9, box[3]! - box[1]!);
  const k = Math.max(1e-9, Math.min((canvas[0] - 64) / bw, (canvas[1] - 64) / bh));
  const at: [number, number] = [(canvas[0] - bw * k) / 2 - box[0]! * k, (canvas[1] - bh * k) / 2 - box[1]! * k];
  return { k, at, crop: c, bandLeft };
}
