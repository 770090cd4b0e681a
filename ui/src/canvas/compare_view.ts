// The compare view's overlay: the framed source over the left part of the picture up to the split.

import type { CanvasGeometry } from "./geometry";

export function drawCompare(g: CanvasRenderingContext2D, framed: CanvasImageSource, geom: CanvasGeometry, pos: number): void {
  const split = geom.ox + geom.W * pos;
  g.save();
  g.beginPath();
  g.rect(geom.ox, geom.oy, split - geom.ox, geom.H);
  g.clip();
  g.imageSmoothingEnabled = true;
  g.drawImage(framed, geom.ox, geom.oy, geom.W, geom.H);
  g.restore();
  g.fillStyle = "#fff";
  g.fillRect(split - 1, geom.oy - 8, 2, geom.H + 16);
  g.save();
  g.font = "12px system-ui";
  g.textBaseline = "middle";
  g.textAlign = "center";
  for (const [text, x] of [["Source", geom.ox + 6], ["Result", geom.ox + geom.W - 6 - 54]] as const) {
    g.fillStyle = "rgba(0,0,0,.6)";
    g.fillRect(x, geom.oy + 6, 54, 18);
    g.fillStyle = "#fff";
    g.fillText(text, x + 27, geom.oy + 15);
  }
  g.restore();
}
