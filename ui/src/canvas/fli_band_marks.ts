// The sprite bands of the FLI-with-sprites pictures on the canvas: sprite 0's columns, the columns no
// sprite reaches, each band's box with its carry zone, and its own colour and sprite number; then
// the band tool's hovered and chosen bands with their labels. Drawn in CSS pixels from the
// picture's top left.

import type { Pic } from "../client/picture";
import { fliBandMap, type FliBand } from "../paint/cell_rules";

type G = CanvasRenderingContext2D;

const BAND = "rgba(255,64,160,.75)";

/** The band's box in CSS pixels: x, y, width, height. */
export function bandBox(band: FliBand, [sw, sh]: [number, number]): [number, number, number, number] {
  return [band.x0 * sw, band.y0 * sh, (band.x1 - band.x0) * sw, (band.y1 - band.y0) * sh];
}

/** The marks of every band; `faint` for the band tool's own while the cells view is off. */
export function drawFliBandMarks(g: G, scale: [number, number], pic: Pic, faint: boolean): void {
  const map = fliBandMap(pic);
  if (!map) return;
  const [sw, sh] = scale;
  const W = pic.w * sw;
  const H = pic.h * sh;
  g.save();
  g.fillStyle = "rgba(255,64,160,.14)";
  g.fillRect(0, 0, Math.min(W, (24 / map.pw) * sw), H);
  // Where no sprite reaches: hatched, lines 6 pixels apart rising to the right.
  const x0 = (312 / map.pw) * sw;
  if (x0 < W) {
    g.save();
    g.beginPath();
    g.rect(x0, 0, W - x0, H);
    g.clip();
    g.strokeStyle = "rgba(200,200,200,.28)";
    g.lineWidth = 1;
    g.beginPath();
    for (let k = x0; k < W + H; k += 6) {
      g.moveTo(k - H, H);
      g.lineTo(k, 0);
    }
    g.stroke();
    g.restore();
  }
  g.lineWidth = 1;
  for (const band of map.list) {
    const [x, y, w, h] = bandBox(band, scale);
    g.globalAlpha = faint ? 0.4 : 1;
    g.strokeStyle = BAND;
    g.setLineDash([]);
    g.strokeRect(x + 0.5, y + 0.5, w - 1, h - 1);
    g.globalAlpha = 1;
    if (band.carry) {
      const [cx0, cx1, cy0, cy1] = band.carry;
      g.strokeStyle = "#ffc040";
      g.setLineDash([1, 2]);
      g.strokeRect(cx0 * sw + 0.5, cy0 * sh + 0.5, (cx1 - cx0) * sw - 1, (cy1 - cy0) * sh - 1);
      g.setLineDash([]);
    }
    if (faint || sh < 4 || h < 18 || w < 30) continue;
    g.fillStyle = "rgba(0,0,0,.65)";
    g.fillRect(x + 3, y + 3, 13, 13);
    const [r, gg, b] = pic.palette[band.own & 15] ?? [0, 0, 0];
    g.fillStyle = `rgb(${r},${gg},${b})`;
    g.fillRect(x + 4, y + 4, 11, 11);
    g.strokeStyle = "rgba(255,255,255,.55)";
    g.strokeRect(x + 4.5, y + 4.5, 10, 10);
    g.font = "10px system-ui";
    g.textBaseline = "middle";
    g.fillStyle = "#ff9ad2";
    g.fillText(String(band.sprite), x + 19, y + 9.5);
  }
  g.restore();
}

/** The label of a band: "sprite {s} · lines {y0}–{y1 − 1}". */
export const bandLabel = (band: FliBand): string => `sprite ${band.sprite} · lines ${band.y0}–${band.y1 - 1}`;

/** A label's box at the band's top left: x, y, width, height. */
function labelBox(g: G, band: FliBand, scale: [number, number]): [number, number, number, number] {
  const [x, y] = bandBox(band, scale);
  g.font = "10px system-ui";
  return [x + 2, y + 2, g.measureText(bandLabel(band)).width + 6, 13];
}

function drawLabel(g: G, box: [number, number, number, number], text: string, colour: string): void {
  const [x, y, w, h] = box;
  g.fillStyle = "rgba(0,0,0,.7)";
  g.fillRect(x, y, w, h);
  g.font = "10px system-ui";
  g.textBaseline = "middle";
  g.fillStyle = colour;
  g.fillText(text, x + 3, y + h / 2);
}

const overlaps = (a: number[], b: number[]) => a[0]! < b[0]! + b[2]! && b[0]! < a[0]! + a[2]! && a[1]! < b[1]! + b[3]! && b[1]! < a[1]! + a[3]!;

/** The band tool's hovered band (dashed, when not the chosen one) and chosen band, with their labels. */
export function drawChosenBands(g: G, scale: [number, number], hovered: FliBand | null, chosen: FliBand | null): void {
  g.save();
  const chosenLabel = chosen ? labelBox(g, chosen, scale) : null;
  if (hovered && hovered.n !== chosen?.n) {
    const [x, y, w, h] = bandBox(hovered, scale);
    g.strokeStyle = "rgba(255,255,255,.9)";
    g.lineWidth = 1;
    g.setLineDash([4, 3]);
    g.strokeRect(x + 0.5, y + 0.5, w - 1, h - 1);
    g.setLineDash([]);
    const box = labelBox(g, hovered, scale);
    if (!chosenLabel || !overlaps(box, chosenLabel)) drawLabel(g, box, bandLabel(hovered), "#fff");
  }
  if (chosen) {
    const [x, y, w, h] = bandBox(chosen, scale);
    g.strokeStyle = "rgba(0,0,0,.75)";
    g.lineWidth = 5;
    g.strokeRect(x, y, w, h);
    g.strokeStyle = "#ff40a0";
    g.lineWidth = 2;
    g.strokeRect(x, y, w, h);
    drawLabel(g, chosenLabel!, bandLabel(chosen), "#ff40a0");
  }
  g.restore();
}
