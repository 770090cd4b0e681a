// The Frame tool: the source placed on the format's screen by hand in the result view. The canvas
// hands it its pointer; this holds the tool's record, where the screen and the placement lie on
// the canvas, the overlay, and the rule that keeps the placement in view.

import type { InterfaceState } from "../client/interface_store";
import type { Pic } from "../client/picture";
import type { CanvasGeometry } from "../canvas/geometry";
import { drawFliBand } from "../canvas/overlays";
import { currentPlace, framingOf, type Framing, type Handle, type Place } from "../canvas/placement";
import type { ScreenOnCanvas } from "../canvas/source_drag";
import type { Tool, ToolContext } from "./tool";

export const NO_SOURCE = "No source to frame: open a picture to convert (File ▸ Open picture…)";

export const frame: Tool = {
  id: "frame",
  name: "Frame",
  icon: "frame",
  key: "C",
  tip: "Place the source on the screen: drag its corners and edges to stretch it (Shift keeps its shape, Alt: no snapping), inside to move it, the wheel to scale it (Ctrl+wheel zooms the view), Esc to call a drag off",
  nav: true,
  why: (ctx: ToolContext) => {
    const doc = ctx.store.get().doc;
    if (doc?.source_lost) return `The source picture ${doc.source_lost.name} wasn't found: Find it… in the Frame panel`;
    return doc?.source ? null : NO_SOURCE;
  },
};

/** The framing and the placement now: the settings' free placement, else the render's. */
export function placementNow(s: Pick<InterfaceState, "pic" | "doc">): { framing: Framing; place: Place } | null {
  if (!s.pic || !s.doc) return null;
  const framing = framingOf(s.pic, s.doc.settings.frame.mode);
  return { framing, place: currentPlace(s.doc.settings.frame.place, framing) };
}

/** The screen on the canvas: the picture extended left by the FLI band; left, top, width, height. */
export function screenRect(geom: CanvasGeometry, framing: Framing): ScreenOnCanvas {
  return [geom.ox - framing.band * geom.sw, geom.oy, framing.screen[0] * geom.sw, framing.screen[1] * geom.sh];
}

/** A rectangle of screen fractions on the canvas. */
export function onCanvas(screen: ScreenOnCanvas, r: readonly number[]): ScreenOnCanvas {
  const [l, t, w, h] = screen;
  return [l + r[0]! * w, t + r[1]! * h, (r[2]! - r[0]!) * w, (r[3]! - r[1]!) * h];
}

export const HANDLE_CURSORS: Readonly<Record<Handle, string>> = {
  nw: "nwse-resize", se: "nwse-resize", ne: "nesw-resize", sw: "nesw-resize", n: "ns-resize", s: "ns-resize", e: "ew-resize", w: "ew-resize",
  move: "move",
};

/** The nine points of the placement on the canvas: its corners, edge middles and middle. */
export function handlePoints(rect: ScreenOnCanvas): [number, number][] {
  const [l, t, w, h] = rect;
  const out: [number, number][] = [];
  for (const fy of [0, 0.5, 1]) for (const fx of [0, 0.5, 1]) out.push([l + fx * w, t + fy * h]);
  return out;
}

const HANDLES: [Handle, number, number][] = [
  ["nw", 0, 0], ["n", 0.5, 0], ["ne", 1, 0], ["e", 1, 0.5], ["se", 1, 1], ["s", 0.5, 1], ["sw", 0, 1], ["w", 0, 0.5],
];

export interface FrameOverlay {
  pic: Pic;
  geom: CanvasGeometry;
  framing: Framing;
  place: Place;
  source: CanvasImageSource | null;
  /** The canvas's CSS size. */
  size: [number, number];
  /** The handle dragged, with the lines it snapped to; or the one hovered. */
  drag: { handle: Handle; snapped: { x: number | null; y: number | null } } | null;
  hover: Handle | null;
  /** The screen's border on the canvas, when it has one. */
  border: ScreenOnCanvas | null;
}

/** The source outside the picture, the band, the border, the framing's rectangles while a handle is dragged, and the placement with its handles. */
export function drawFrameOverlay(g: CanvasRenderingContext2D, o: FrameOverlay): void {
  const { geom, framing, place, size } = o;
  const screen = screenRect(geom, framing);
  const rect = onCanvas(screen, place);
  g.save();
  if (o.source) {
    g.save();
    g.beginPath();
    g.rect(0, 0, size[0], size[1]);
    g.rect(geom.ox, geom.oy, geom.W, geom.H);
    g.clip("evenodd");
    g.globalAlpha = 0.3;
    g.imageSmoothingEnabled = true;
    g.drawImage(o.source, rect[0], rect[1], rect[2], rect[3]);
    g.restore();
  }
  if (framing.band > 0) drawFliBand(g, screen[0], screen[1], framing.band * geom.sw, screen[3], true);
  if (o.border) {
    g.setLineDash([4, 4]);
    g.lineWidth = 1;
    g.strokeStyle = "rgba(255,255,255,.28)";
    g.strokeRect(o.border[0] + 0.5, o.border[1] + 0.5, o.border[2] - 1, o.border[3] - 1);
    g.setLineDash([]);
  }
  const dragging = o.drag && o.drag.handle !== "move" ? o.drag : null;
  if (dragging) {
    g.lineWidth = 1;
    g.setLineDash([2, 4]);
    for (const [r, colour] of [[framing.fill, "rgba(120,220,160,.7)"], [framing.fit, "rgba(255,200,90,.7)"]] as const) {
      const [x, y, w, h] = onCanvas(screen, r);
      g.strokeStyle = colour;
      g.strokeRect(x, y, w, h);
    }
    g.setLineDash([6, 4]);
    g.lineWidth = 1.5;
    g.strokeStyle = "#ff5ad2";
    g.beginPath();
    if (dragging.snapped.x !== null) {
      const x = screen[0] + dragging.snapped.x * screen[2];
      g.moveTo(x, 0);
      g.lineTo(x, size[1]);
    }
    if (dragging.snapped.y !== null) {
      const y = screen[1] + dragging.snapped.y * screen[3];
      g.moveTo(0, y);
      g.lineTo(size[0], y);
    }
    g.stroke();
    g.setLineDash([]);
  }
  for (const [width, colour] of [[3, "rgba(0,0,0,.6)"], [1.5, "#9aa6ff"]] as const) {
    g.lineWidth = width;
    g.strokeStyle = colour;
    g.strokeRect(rect[0], rect[1], rect[2], rect[3]);
  }
  const active = o.drag?.handle ?? o.hover;
  for (const [name, fx, fy] of HANDLES) {
    const on = name === active;
    const s = on ? 10 : 8;
    const x = rect[0] + fx * rect[2] - s / 2;
    const y = rect[1] + fy * rect[3] - s / 2;
    g.fillStyle = on ? "#9aa6ff" : "#fff";
    g.fillRect(x, y, s, s);
    g.lineWidth = 1;
    g.strokeStyle = "rgba(0,0,0,.75)";
    g.strokeRect(x + 0.5, y + 0.5, s - 1, s - 1);
  }
  g.restore();
}

/** A view: zoom, pan and whether it fits. */
export interface View {
  zoom: number;
  pan: [number, number];
  fit: boolean;
}

export interface KeepInput {
  view: View;
  /** The canvas's CSS size and the device pixel ratio. */
  size: [number, number];
  ratio: number;
  /** The picture's size in pixels and its pixel shape as drawn (the aspect included). */
  w: number;
  h: number;
  shape: [number, number];
  geom: CanvasGeometry;
  framing: Framing;
  place: Place;
  /** The view before this rule first moved it, with the zoom it set. */
  saved: { view: View; zoom: number } | null;
  /** The placement changed while the view is at the zoom this rule set. */
  placeChanged: boolean;
}

/** The zoom snapped down to whole device pixels a line (below one: a half, else a quarter). */
function snapZoom(zoom: number, line: number, ratio: number): number {
  const device = zoom * line * ratio;
  if (device >= 1) return Math.floor(device + 1e-9) / (line * ratio);
  return (device >= 0.5 ? 0.5 : 0.25) / (line * ratio);
}

/**
 * What keeps the placement's handles in view: the view to set (with what to save), the saved view
 * to bring back, or nothing.
 */
export function keepInView(k: KeepInput): { view: View; save: { view: View; zoom: number } | null } | null {
  const screen = screenRect(k.geom, k.framing);
  const rect = onCanvas(screen, k.place);
  const visible = handlePoints(rect).every(([x, y]) => x >= 6 && y >= 6 && x <= k.size[0] - 6 && y <= k.size[1] - 6);
  if (visible && !k.placeChanged) return null;
  const left = Math.min(screen[0], rect[0]);
  const top = Math.min(screen[1], rect[1]);
  const right = Math.max(screen[0] + screen[2], rect[0] + rect[2]);
  const bottom = Math.max(screen[1] + screen[3], rect[1] + rect[3]);
  const fits = k.view.zoom * Math.min((k.size[0] - 64) / Math.max(1e-9, right - left), (k.size[1] - 64) / Math.max(1e-9, bottom - top));
  const cap = visible && k.saved ? k.saved.view.zoom : k.view.zoom;
  const zoom = snapZoom(Math.min(fits, cap), k.shape[1], k.ratio);
  if (k.saved && visible && zoom >= k.saved.view.zoom) return { view: k.saved.view, save: null };
  if (Math.abs(zoom - k.view.zoom) < 1e-9 && visible) return null;
  // Centre the union at the new zoom: its middle in picture pixels, from the picture's middle.
  const scale = zoom / k.view.zoom;
  const mx = ((left + right) / 2 - k.geom.ox) / k.geom.sw;
  const my = ((top + bottom) / 2 - k.geom.oy) / k.geom.sh;
  const pan: [number, number] = [-(mx - k.w / 2) * k.geom.sw * scale, -(my - k.h / 2) * k.geom.sh * scale];
  return { view: { zoom, pan, fit: false }, save: { view: k.saved?.view ?? k.view, zoom } };
}

// The options bar.

export const FRAME_HINT =
  "Drag corners and edges to stretch (Shift: keep the shape · Alt: no snapping) · drag inside to move · wheel to scale · Ctrl+wheel: zoom the view · Esc: call a drag off";
export const SCALE_TITLE =
  "How much of the source the frame takes in, as the Frame panel's Scale: above 1 a part of it, larger (Enter applies; Up and Down: 0.05)";
export const RESET_TITLE = "Back to the framing's own shape, unrotated and unflipped";

/** The Scale field's value kept to 0.05..64. */
export function scaleValue(v: number): number {
  return Number.isFinite(v) ? Math.min(64, Math.max(0.05, v)) : 1;
}

/** The two framing choices: their titles, and the edit each makes from the current framing. */
export function framingChoices(free: boolean) {
  return [
    {
      value: "fill" as const,
      label: "Crop to fill",
      title: free ? "Back from the free placement: the picture filled, the source cropped" : "The picture fills the frame; the source is cropped",
      edit: free ? "Framing: back to Crop to fill" : "Framing: Crop to fill",
    },
    {
      value: "fit" as const,
      label: "Fit inside",
      title: free ? "Back from the free placement: the whole source, the fill color around it" : "The whole source shows, with the fill color around it",
      edit: free ? "Framing: back to Fit inside" : "Framing: Fit inside",
    },
  ];
}

/** The free placement's badge: its size and top left corner in the format's pixels, x counted from the picture's left edge. */
export function freeBadge(place: readonly number[], w: number, h: number, band: number, px: readonly [number, number]): { text: string; title: string } {
  const [x0, y0, x1, y1] = place as [number, number, number, number];
  const X = Math.round(x0 * (w + band) - band);
  const Y = Math.round(y0 * h);
  const W = Math.round((x1 - x0) * (w + band));
  const H = Math.round((y1 - y0) * h);
  const [a, b] = px;
  const unit =
    a === 1 && b === 1 ? "pixels (hires pixels across, lines down)"
    : b === 1 ? `pixels (each ${a} hires pixels wide)`
    : `pixels (each ${a} hires pixels wide, ${b} lines tall)`;
  return {
    text: `Free ${W} × ${H} px at ${X}, ${Y}`,
    title:
      `The source is stretched to a rectangle of the screen: its size and its top left corner, in ${unit} from the picture's top left` +
      `${band > 0 ? " (negative x: behind the FLI bug)" : ""}, as the status bar counts (Frame panel: its numbers). Crop to fill or Fit inside go back to its own shape.`,
  };
}
