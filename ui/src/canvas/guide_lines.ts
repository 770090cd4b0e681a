// Guides drawn over the picture: each a thin line, the one being dragged last, with its readout
// (or "Release to remove") in a label beside the pointer.

import type { Guide } from "../engine/document";
import type { Pic } from "../client/picture";
import type { CanvasGeometry } from "./geometry";
import type { GuideDrag } from "./guide_drag";
import { guideOnCanvas, readout } from "./guides";

type LinePicture = Pick<Pic, "w" | "h" | "px" | "screen" | "frame">;

function line(g: CanvasRenderingContext2D, geom: CanvasGeometry, pic: LinePicture, guide: Guide, size: [number, number]): void {
  const p = Math.round(guideOnCanvas(geom, pic, guide.axis, guide.at)) + 0.5;
  g.beginPath();
  if (guide.axis === "x") {
    g.moveTo(p, Math.max(0, geom.oy));
    g.lineTo(p, Math.min(size[1], geom.oy + geom.H));
  } else {
    g.moveTo(Math.max(0, geom.ox), p);
    g.lineTo(Math.min(size[0], geom.ox + geom.W), p);
  }
  g.stroke();
}

export function drawGuides(g: CanvasRenderingContext2D, geom: CanvasGeometry, pic: LinePicture, guides: readonly Guide[], size: [number, number], skip: number | null): void {
  g.save();
  g.lineWidth = 1;
  g.strokeStyle = "rgba(0,216,255,.9)";
  guides.forEach((guide, i) => i !== skip && line(g, geom, pic, guide, size));
  g.restore();
}

export function drawDraggedGuide(
  g: CanvasRenderingContext2D,
  geom: CanvasGeometry,
  pic: LinePicture,
  drag: GuideDrag,
  pointer: [number, number],
  size: [number, number],
): void {
  if (!drag.moved) return;
  g.save();
  g.lineWidth = 1;
  if (drag.remove) {
    g.setLineDash([4, 4]);
    g.strokeStyle = "rgba(255,255,255,.6)";
  } else g.strokeStyle = "#7fefff";
  line(g, geom, pic, { axis: drag.axis, at: drag.at }, size);
  g.setLineDash([]);
  g.font = "11px system-ui";
  const text = drag.remove ? "Release to remove" : readout(pic, drag.axis, drag.at);
  const w = g.measureText(text).width + 8;
  const x = Math.max(2, Math.min(size[0] - w - 2, pointer[0] + 14));
  const y = Math.max(2, Math.min(size[1] - 20, pointer[1] + 14));
  g.fillStyle = "rgba(0,0,0,.75)";
  g.fillRect(x, y, w, 17);
  g.fillStyle = drag.remove ? "#fff" : "#7fefff";
  g.textBaseline = "middle";
  g.fillText(text, x + 4, y + 8.5);
  g.restore();
}
