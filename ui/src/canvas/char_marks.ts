// The character marks of the charset formats: the cells the conversion changed, the cells with a
// character of their own, and the Characters panel's selected, near-duplicate and hovered cells.
// Drawn in CSS pixels from the picture's top left.

import type { Pic } from "../client/picture";
import type { CharsetData } from "../paint/charset_data";
import { nearCells } from "../paint/charset_model";

type G = CanvasRenderingContext2D;

function cellRect(g: G, cx: number, cy: number, cw: number, [sw, sh]: [number, number], inset: number): void {
  g.rect(cx * cw * sw + inset, cy * 8 * sh + inset, cw * sw - 2 * inset, 8 * sh - 2 * inset);
}

function strokeCells(g: G, cells: [number, number][], cw: number, scale: [number, number], inset: number, style: string, width: number, dash: number[] = []): void {
  if (cells.length === 0) return;
  g.save();
  g.beginPath();
  for (const [cx, cy] of cells) cellRect(g, cx, cy, cw, scale, inset);
  g.setLineDash(dash);
  g.strokeStyle = style;
  g.lineWidth = width;
  g.stroke();
  g.restore();
}

export function drawCharacterMarks(g: G, scale: [number, number], pic: Pic, chars: CharsetData | undefined): void {
  const view = chars?.view(pic);
  if (!view) return;
  const { model: m, report } = view;
  const cw = m.cw;
  strokeCells(g, report.changed, cw, scale, 0.5, "rgba(80,170,255,.9)", 1);
  strokeCells(g, report.lone, cw, scale, 1.5, "#ffb030", Math.max(1, Math.min(2, scale[0] / 3)), [3, 2]);
  const at = (cell: number): [number, number] => [cell % m.cols, Math.floor(cell / m.cols)];
  const selected = chars!.selected(m);
  if (selected !== null) {
    const near = nearCells(m, view.near, selected).map(at);
    strokeCells(g, near, cw, scale, -1, "rgba(0,0,0,.75)", 3);
    strokeCells(g, near, cw, scale, -1, "#ffe040", 1.5, [3, 3]);
    const own = m.chars[selected]!.cells.map(at);
    strokeCells(g, own, cw, scale, -2, "rgba(0,0,0,.85)", 4);
    strokeCells(g, own, cw, scale, -2, "#ffe040", 2);
  }
  const hover = chars!.selection.get().hover;
  const hovered = hover === null ? undefined : m.byKey.get(hover);
  if (hovered !== undefined) {
    const cells = m.chars[hovered]!.cells.map(at);
    g.save();
    g.fillStyle = "rgba(64,224,255,.3)";
    g.beginPath();
    for (const [cx, cy] of cells) cellRect(g, cx, cy, cw, scale, 0);
    g.fill();
    g.restore();
    strokeCells(g, cells, cw, scale, -1.5, "#40e0ff", 2);
  }
}
