// Drawing an open warp over the picture: its result tinted by part, the outline of what it selects,
// and, while the Warp tool is in hand, the active step's guide shape, handles and label.

import { selectionOutline } from "../../canvas/marked_edits";
import type { Point } from "../../paint/warp/outline";
import type { WarpStep } from "../../paint/warp/steps";
import type { Handle } from "./handles";
import type { OpenWarp, WarpResult } from "./warp_state";

type G = CanvasRenderingContext2D;

const TINTS = {
  face: [90, 200, 255, 110],
  light: [255, 205, 0, 170],
  middle: [230, 160, 60, 140],
  dark: [150, 80, 30, 160],
  whole: [90, 200, 255, 90],
} as const;

const images = new WeakMap<WarpResult, HTMLCanvasElement>();

/** The result's tint as a picture-sized image, made once per result. */
function tintImage(result: WarpResult, w: number, h: number): HTMLCanvasElement {
  let canvas = images.get(result);
  if (canvas) return canvas;
  canvas = document.createElement("canvas");
  canvas.width = w;
  canvas.height = h;
  const g = canvas.getContext("2d")!;
  const data = g.createImageData(w, h);
  const layers: [Uint8Array, readonly number[]][] = result.parts
    ? [[result.parts.face, TINTS.face], [result.parts.light, TINTS.light], [result.parts.middle, TINTS.middle], [result.parts.dark, TINTS.dark]]
    : [[result.whole, TINTS.whole]];
  for (const [mask, tint] of layers) {
    for (let i = 0; i < mask.length; i++) if (mask[i]) data.data.set(tint, 4 * i);
  }
  g.putImageData(data, 0, 0);
  images.set(result, canvas);
  return canvas;
}

/** What the tool adds to the result: the active step's guide, its handles and a label. */
export interface WarpMarks {
  step: WarpStep | null;
  /** The input box of the active step, for an envelope's guide, and the face's box and middle. */
  box: [number, number, number, number];
  face: [number, number, number, number];
  handles: Handle[];
  label: { text: string; at: Point } | null;
  /** Warp units per CSS pixel. */
  css: number;
}

function doubleLine(g: G, path: () => void, under: string, over: string, dash: number[] = []): void {
  g.setLineDash(dash);
  g.beginPath();
  path();
  g.lineWidth = 3;
  g.strokeStyle = under;
  g.stroke();
  g.lineWidth = 1;
  g.strokeStyle = over;
  g.stroke();
  g.setLineDash([]);
}

function circle(g: G, c: Point, r: number): void {
  for (let k = 0; k <= 72; k++) {
    const a = (k / 72) * 2 * Math.PI;
    const p: Point = [c[0] + r * Math.cos(a), c[1] + r * Math.sin(a)];
    if (k === 0) g.moveTo(p[0], p[1]);
    else g.lineTo(p[0], p[1]);
  }
}

export function drawWarp(g: G, scale: [number, number], warp: OpenWarp, result: WarpResult, marks: WarpMarks | null): void {
  const { w, h, ux, uy } = warp.space;
  const [sw, sh] = scale;
  g.save();
  g.imageSmoothingEnabled = false;
  g.drawImage(tintImage(result, w, h), 0, 0, w * sw, h * sh);
  const edges = selectionOutline(result.whole, w, h);
  doubleLine(
    g,
    () => {
      for (const s of edges) {
        g.moveTo(Math.round(s.x0 * sw) + 0.5, Math.round(s.y0 * sh) + 0.5);
        g.lineTo(Math.round(s.x1 * sw) + 0.5, Math.round(s.y1 * sh) + 0.5);
      }
    },
    "rgba(0,0,0,.7)",
    "#fff",
  );
  if (marks) drawMarks(g, (p) => [(p[0] / ux) * sw, (p[1] / uy) * sh], marks);
  g.restore();
}

function drawMarks(g: G, on: (p: Point) => Point, marks: WarpMarks): void {
  const line = (points: Point[], closed: boolean) => () => {
    points.map(on).forEach(([x, y], k) => (k === 0 ? g.moveTo(x, y) : g.lineTo(x, y)));
    if (closed) g.closePath();
  };
  const guide = (path: () => void) => doubleLine(g, path, "rgba(0,0,0,.6)", "rgba(255,255,255,.9)", [4, 4]);
  const step = marks.step;
  // A circle of radius r in warp units, on the screen.
  const round = (c: Point, r: number) => () => circle(g, on(c), on([r, 0])[0] - on([0, 0])[0]);
  if (step?.kind === "corners") guide(line(step.quad, true));
  else if (step?.kind === "envelope") {
    const [x0, y0, x1, y1] = marks.box;
    guide(line([[x0, y0], [x1, y0], [x1, y1], [x0, y1]], true));
  } else if (step?.kind === "radial") guide(round(step.center, step.radius));
  else if (step?.kind === "ring") {
    guide(round(step.center, step.outer));
    if (step.inner > 0) guide(round(step.center, step.inner));
  } else if (step?.kind === "extrude") {
    const [fx0, fy0, fx1, fy1] = marks.face;
    if (step.mode === "parallel") {
      const c: Point = [fx1 + 6 * marks.css, fy1 + 6 * marks.css];
      guide(line([c, [c[0] + 2 * step.offset[0], c[1] + 2 * step.offset[1]]], false));
    } else guide(line([[(fx0 + fx1) / 2, (fy0 + fy1) / 2], step.point], false));
  }
  for (const handle of marks.handles) {
    if (handle.track) doubleLine(g, line(handle.track, false), "rgba(0,0,0,.6)", "rgba(255,255,255,.9)");
    drawHandle(g, on(handle.at), handle.shape);
  }
  if (marks.label) {
    const [x, y] = on(marks.label.at);
    g.font = "11px system-ui";
    g.lineWidth = 3;
    g.strokeStyle = "rgba(0,0,0,.85)";
    g.strokeText(marks.label.text, x + 12, y - 10);
    g.fillStyle = "#fff";
    g.fillText(marks.label.text, x + 12, y - 10);
  }
}

function drawHandle(g: G, [x, y]: Point, shape: Handle["shape"]): void {
  g.beginPath();
  if (shape === "corner" || shape === "edge") {
    const s = shape === "corner" ? 9 : 7;
    g.rect(Math.round(x - s / 2) + 0.5, Math.round(y - s / 2) + 0.5, s, s);
  } else if (shape === "knob") {
    g.moveTo(x, y - 6);
    g.lineTo(x + 6, y);
    g.lineTo(x, y + 6);
    g.lineTo(x - 6, y);
    g.closePath();
  } else g.arc(x, y, shape === "size" ? 4.5 : 5, 0, 2 * Math.PI);
  g.lineWidth = 3;
  g.strokeStyle = "rgba(0,0,0,.75)";
  g.stroke();
  if (shape === "point") {
    g.beginPath();
    g.moveTo(x - 9, y);
    g.lineTo(x + 9, y);
    g.moveTo(x, y - 9);
    g.lineTo(x, y + 9);
    g.lineWidth = 3;
    g.stroke();
    g.lineWidth = 1;
    g.strokeStyle = "#fff";
    g.stroke();
    g.beginPath();
    g.arc(x, y, 5, 0, 2 * Math.PI);
    g.stroke();
    return;
  }
  g.fillStyle = shape === "knob" ? "#ffd24a" : "#fff";
  g.fill();
  g.lineWidth = 1;
  g.strokeStyle = "rgba(0,0,0,.9)";
  g.stroke();
}
