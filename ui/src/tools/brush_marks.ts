// The painting tools' marks over the picture: the mirror's axes and the handle of its centre, and
// the brush's outline at the hovered pixel.

import type { Pic } from "../client/picture";
import { mirrorCenter } from "../paint/brush";
import type { ToolContext } from "./tool";

/** The mirror's axes, dashed, and the centre's handle. */
export function mirrorGuides(g: CanvasRenderingContext2D, scale: [number, number], ctx: ToolContext, pic: Pic): void {
  const mode = ctx.tools.get().mirror;
  if (mode === "none") return;
  const [cx, cy] = mirrorCenter(ctx.brush.get().center, pic.w, pic.h);
  const X = cx * scale[0];
  const Y = cy * scale[1];
  const W = pic.w * scale[0];
  const H = pic.h * scale[1];
  g.save();
  g.setLineDash([6, 4]);
  g.strokeStyle = "rgba(64,224,255,.6)";
  g.lineWidth = 1;
  g.beginPath();
  if (mode !== "v") {
    g.moveTo(X, 0);
    g.lineTo(X, H);
  }
  if (mode !== "h") {
    g.moveTo(0, Y);
    g.lineTo(W, Y);
  }
  if (mode === "r8") {
    const d = Math.max(W, H);
    g.moveTo(X - d, Y - d);
    g.lineTo(X + d, Y + d);
    g.moveTo(X - d, Y + d);
    g.lineTo(X + d, Y - d);
  }
  g.stroke();
  g.setLineDash([]);
  const turned = mode === "r4" || mode === "r8";
  const [a0, a1] = turned ? [0.3, 2 * Math.PI - 0.3] : [0, 2 * Math.PI];
  g.lineWidth = 3;
  g.strokeStyle = "rgba(0,0,0,.6)";
  g.beginPath();
  g.arc(X, Y, 6, a0, a1);
  g.stroke();
  g.lineWidth = 1.5;
  g.strokeStyle = "rgba(64,224,255,.95)";
  g.beginPath();
  g.arc(X, Y, 6, a0, a1);
  g.stroke();
  g.fillStyle = "rgba(64,224,255,.95)";
  g.fillRect(X - 1.5, Y - 1.5, 3, 3);
  g.restore();
}

/** The box of whole cells a brush of n cells covers at the pixel: left, top, width, height in pixels. */
export function cellBrushBox(at: readonly [number, number], n: number, bw: number, bh: number, px: readonly [number, number]): [number, number, number, number] {
  const rows = n === 1 ? 1 : Math.max(1, Math.round((n * bw * px[0]) / (bh * px[1])));
  const cx = Math.floor(at[0] / bw) - Math.floor((n - 1) / 2);
  const cy = Math.floor(at[1] / bh) - Math.floor((rows - 1) / 2);
  return [cx * bw, cy * bh, n * bw, rows * bh];
}

/** The brush's outline over a box of picture pixels (an ellipse for a round one): white over a dark rim. */
export function drawBrushBox(g: CanvasRenderingContext2D, scale: [number, number], box: readonly [number, number, number, number], ellipse: boolean): void {
  const [bx, by, bw, bh] = box;
  const x = bx * scale[0];
  const y = by * scale[1];
  const W = bw * scale[0];
  const H = bh * scale[1];
  const shape = (grow: number) => {
    g.beginPath();
    if (ellipse) g.ellipse(x + W / 2, y + H / 2, Math.max(0.5, W / 2 + grow), Math.max(0.5, H / 2 + grow), 0, 0, 2 * Math.PI);
    else g.rect(x - grow + 0.5, y - grow + 0.5, W + 2 * grow - 1, H + 2 * grow - 1);
    g.stroke();
  };
  g.strokeStyle = "rgba(0,0,0,.6)";
  shape(2);
  g.strokeStyle = "rgba(255,255,255,.9)";
  shape(0);
}
