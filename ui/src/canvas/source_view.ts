// The source view: the source picture with the part of it the format's canvas takes.

import type { Pic } from "../client/picture";
import { drawFliBand } from "./overlays";

export interface SourceLayout {
  /** CSS pixels per source pixel. */
  k: number;
  /** Where the source's top left lies on the canvas. */
  at: [number, number];
  /** The crop in source pixels, clamped to −1 to 2 source sizes. */
  crop: [number, number, number, number];
  /** The left edge of the FLI band's share left of the crop, in source pixels. */
  bandLeft: number;
  /** The box shown, in source pixels: the source joined with the crop and the band. */
  box: [number, number, number, number];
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
  const box: [number, number, number, number] = [Math.min(0, bandLeft), Math.min(0, c[1]), Math.max(sw, c[2]), Math.max(sh, c[3])];
  const bw = Math.max(1e-9, box[2] - box[0]);
  const bh = Math.max(1e-9, box[3] - box[1]);
  const k = Math.max(1e-9, Math.min((canvas[0] - 64) / bw, (canvas[1] - 64) / bh));
  const at: [number, number] = [(canvas[0] - bw * k) / 2 - box[0] * k, (canvas[1] - bh * k) / 2 - box[1] * k];
  return { k, at, crop: c, bandLeft, box };
}

/** The screen (the crop and the band left of it) on the canvas: left, top, width, height in CSS pixels. */
export function screenOnCanvas(layout: SourceLayout): [number, number, number, number] {
  const { k, at, crop, bandLeft } = layout;
  return [at[0] + bandLeft * k, at[1] + crop[1] * k, (crop[2] - bandLeft) * k, (crop[3] - crop[1]) * k];
}

/**
 * Keeps the scale and place of the box once chosen, so the view does not jump under a drag or the
 * wheel: while the source size, the band and the canvas stay the same and either the caller holds
 * the view or the new box still fits the canvas at the kept scale.
 */
export class SourceBoxKeeper {
  private kept: { size: [number, number]; band: number; canvas: [number, number]; k: number; at: [number, number] } | null = null;

  layout(size: [number, number], crop: readonly (number | null)[], band: number, canvas: [number, number], hold: boolean): SourceLayout {
    const fresh = sourceBox(size, crop, band, canvas);
    const kept = this.kept;
    const same =
      kept !== null && kept.size[0] === size[0] && kept.size[1] === size[1] && kept.band === band &&
      kept.canvas[0] === canvas[0] && kept.canvas[1] === canvas[1];
    if (same) {
      const { k, at } = kept;
      const [x0, y0, x1, y1] = fresh.box;
      const fits = at[0] + x0 * k >= 0 && at[1] + y0 * k >= 0 && at[0] + x1 * k <= canvas[0] && at[1] + y1 * k <= canvas[1];
      if (hold || fits) return { ...fresh, k, at: [...at] };
    }
    this.kept = { size: [...size], band, canvas: [...canvas], k: fresh.k, at: [...fresh.at] };
    return fresh;
  }

  clear(): void {
    this.kept = null;
  }
}

/** The layout the source view draws with for a picture, when there is a source. */
export function sourceLayoutOf(
  pic: Pick<Pic, "w" | "frame" | "crop">,
  size: [number, number],
  canvas: [number, number],
  keeper?: SourceBoxKeeper,
  hold = false,
): SourceLayout {
  const band = (pic.frame?.band ?? 0) / Math.max(1, pic.w);
  return keeper ? keeper.layout(size, pic.crop, band, canvas, hold) : sourceBox(size, pic.crop, band, canvas);
}

/** Draws the view in CSS pixels over a canvas of the given size. */
export function drawSourceView(
  g: CanvasRenderingContext2D,
  pic: Pick<Pic, "w" | "frame" | "crop">,
  image: CanvasImageSource | null,
  size: [number, number] | null,
  canvas: [number, number],
  bandLabel = true,
  given?: SourceLayout,
): void {
  const [cw, ch] = canvas;
  if (!image || !size) {
    g.fillStyle = "#888";
    g.font = "14px system-ui";
    g.textAlign = "center";
    g.textBaseline = "middle";
    g.fillText("No source picture: this is a blank picture.", cw / 2, ch / 2);
    return;
  }
  const layout = given ?? sourceLayoutOf(pic, size, [cw, ch]);
  const { k, at } = layout;
  const S = (x: number, y: number): [number, number] => [at[0] + x * k, at[1] + y * k];
  const [sx, sy] = S(0, 0);
  g.imageSmoothingEnabled = true;
  g.imageSmoothingQuality = "high";
  g.drawImage(image, sx, sy, size[0] * k, size[1] * k);
  const [c0, c1, c2, c3] = layout.crop;
  const [x0, y0] = S(c0, c1);
  const [x1, y1] = S(c2, c3);
  g.save();
  g.fillStyle = "rgba(0,0,0,.55)";
  g.beginPath();
  g.rect(0, 0, cw, ch);
  g.rect(x0, y0, x1 - x0, y1 - y0);
  g.fill("evenodd");
  g.restore();
  if (layout.bandLeft < c0) {
    const [bx] = S(layout.bandLeft, c1);
    drawFliBand(g, bx, y0, x0 - bx, y1 - y0, bandLabel);
    g.save();
    g.setLineDash([4, 3]);
    g.strokeStyle = "rgba(124,140,255,.6)";
    g.strokeRect(bx, y0, x1 - bx, y1 - y0);
    g.restore();
  }
  g.strokeStyle = "#7c8cff";
  g.lineWidth = 2;
  g.strokeRect(x0, y0, x1 - x0, y1 - y0);
  g.strokeStyle = "rgba(255,255,255,.25)";
  g.lineWidth = 1;
  g.beginPath();
  for (const t of [1 / 3, 2 / 3]) {
    g.moveTo(x0 + (x1 - x0) * t, y0);
    g.lineTo(x0 + (x1 - x0) * t, y1);
    g.moveTo(x0, y0 + (y1 - y0) * t);
    g.lineTo(x1, y0 + (y1 - y0) * t);
  }
  g.stroke();
}
