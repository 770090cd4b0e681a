// The mirror's axes over the picture and the handle of its centre, for the tools that paint or
// select mirrored.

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
