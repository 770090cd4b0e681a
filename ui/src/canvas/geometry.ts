// Where the picture lies on the canvas: zoom steps, the snapped device geometry, fit, and the
// wheel's step counting.

import type { InterfaceState, InterfaceStore } from "../client/interface_store";
import type { Aspect } from "../engine/settings";
import type { Store } from "../client/store";

/** Where the picture lies, in CSS pixels from the canvas's top left. */
export interface CanvasGeometry {
  ox: number;
  oy: number;
  /** One picture pixel's width and height. */
  sw: number;
  sh: number;
  /** The whole picture's width and height. */
  W: number;
  H: number;
}

/** The same in device pixels of the backing store. */
export interface DeviceGeometry {
  ox: number;
  oy: number;
  dx: number;
  dy: number;
}

const ASPECTS: Readonly<Record<string, number>> = { square: 1, pal: 0.9365, ntsc: 0.75 };

/** How much narrower than high a pixel is drawn, by the framing's aspect. */
export function aspectFactor(aspect: string | undefined): number {
  return (aspect !== undefined && Object.hasOwn(ASPECTS, aspect) ? ASPECTS[aspect] : undefined) ?? 1;
}

const WHOLE_RATIO_STEPS = [1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64];
const CANDIDATES = [1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 40, 48, 64, 80, 96, 128];

/** The zoom steps for a device pixel ratio: each a whole number of device pixels. */
export function zoomSteps(ratio: number): number[] {
  if (ratio >= 1 && Math.abs(ratio - Math.round(ratio)) <= 0.01) return [...WHOLE_RATIO_STEPS];
  const r = ratio > 0 && Number.isFinite(ratio) ? ratio : 1;
  return CANDIDATES.map((c) => c / r).filter((s) => s >= 0.75 && s <= 64);
}

/** The ladder zooming in and out climbs: two small steps below the zoom steps. */
export function zoomLadder(ratio: number): number[] {
  return [0.25, 0.5, ...zoomSteps(ratio).filter((s) => s > 0.5)];
}

/** The next ladder step in (+1) or out (−1) from a zoom. */
export function stepZoom(zoom: number, direction: 1 | -1, ratio: number): number {
  const ladder = zoomLadder(ratio);
  if (direction > 0) return ladder.find((s) => s > zoom * 1.001) ?? ladder[ladder.length - 1]!;
  const below = ladder.filter((s) => s < zoom * 0.999);
  return below.length > 0 ? below[below.length - 1]! : ladder[0]!;
}

/** The step nearest 2, the smaller on a tie. */
export function actualPixelsZoom(ratio: number): number {
  let best = Infinity;
  for (const s of zoomSteps(ratio)) {
    const d = Math.abs(s - 2) - Math.abs(best - 2);
    if (d < -1e-9 || (Math.abs(d) <= 1e-9 && s < best)) best = s;
  }
  return best;
}

/** A zoom as the interface writes it: "2×", "1.6×", "50%". */
export function zoomText(zoom: number): string {
  if (zoom >= 1) return `${Math.round(zoom * 10) / 10}×`;
  return `${Math.round(zoom * 100)}%`;
}

export function actualPixelsTitle(ratio: number): string {
  return `Actual pixels (${zoomText(actualPixelsZoom(ratio))})`;
}

/** A size within half a percent of a whole number of device pixels is taken as that number. */
export function snap(v: number): number {
  const r = Math.round(v);
  return r >= 1 && Math.abs(v - r) <= 0.005 * v ? r : v;
}

export interface GeometryInput {
  w: number;
  h: number;
  px: [number, number];
  aspect: number;
  zoom: number;
  pan: [number, number];
  /** The canvas's CSS size. */
  cw: number;
  ch: number;
  /** Device pixels per CSS pixel, across and down. */
  rx: number;
  ry: number;
}

export function geometry(input: GeometryInput): { css: CanvasGeometry; device: DeviceGeometry } {
  const { w, h, px, aspect, zoom, pan, cw, ch, rx, ry } = input;
  const dx = snap(px[0] * aspect * zoom * rx);
  const dy = snap(px[1] * zoom * ry);
  const ox = Math.round((cw / 2 + pan[0]) * rx - (w * dx) / 2);
  const oy = Math.round((ch / 2 + pan[1]) * ry - (h * dy) / 2);
  return {
    css: { ox: ox / rx, oy: oy / ry, sw: dx / rx, sh: dy / ry, W: (w * dx) / rx, H: (h * dy) / ry },
    device: { ox, oy, dx, dy },
  };
}

/** The picture pixel under a point given in CSS pixels from the canvas's top left. */
export function pixelAt(g: CanvasGeometry, x: number, y: number): { fx: number; fy: number; x: number; y: number } {
  const fx = (x - g.ox) / g.sw;
  const fy = (y - g.oy) / g.sh;
  return { fx, fy, x: Math.floor(fx), y: Math.floor(fy) };
}

/** A rectangle in picture pixels: [x0, y0, x1, y1]. */
export type PixelRect = [number, number, number, number];

export interface FitInput {
  w: number;
  h: number;
  px: [number, number];
  aspect: number;
  cw: number;
  ch: number;
  ratio: number;
  /** The area to fit, in picture pixels. */
  area: PixelRect;
}

/** The zoom and pan that show the whole area, a raster line a whole number of device pixels. */
export function fitView(input: FitInput): { zoom: number; pan: [number, number] } {
  const { w, h, px, aspect, cw, ch, ratio, area } = input;
  const aw = Math.max(area[2] - area[0], 1e-9);
  const ah = Math.max(area[3] - area[1], 1e-9);
  const t = Math.min((cw - 8) / (aw * px[0] * aspect), (ch - 8) / (ah * px[1]));
  const r = ratio > 0 && Number.isFinite(ratio) ? ratio : 1;
  const zoom = t * r >= 1 ? Math.floor(t * r + 1e-9) / r : t >= 0.5 ? 0.5 : 0.25;
  const centreX = (area[0] + area[2]) / 2;
  const centreY = (area[1] + area[3]) / 2;
  return { zoom, pan: [(w / 2 - centreX) * px[0] * aspect * zoom, (h / 2 - centreY) * px[1] * zoom] };
}

/** The picture plus the FLI band left of it. */
export function pictureArea(w: number, h: number, band: number): PixelRect {
  return [-Math.max(0, band), 0, w, h];
}

const LINE_DELTA = 33;
const WHEEL_STEP = 50;
const WHEEL_PAUSE_MS = 250;

/** Sums wheel deltas into steps: one step each time the sum reaches 50; a pause starts anew. */
export class WheelSteps {
  private sum = 0;
  private last = -Infinity;

  /** +1 for a turn away from the user (a negative delta), −1 toward, 0 while the sum is short. */
  add(delta: number, lineMode: boolean, now: number): 1 | -1 | 0 {
    if (now - this.last > WHEEL_PAUSE_MS) this.sum = 0;
    this.last = now;
    this.sum += lineMode ? delta * LINE_DELTA : delta;
    if (Math.abs(this.sum) < WHEEL_STEP) return 0;
    const step = this.sum < 0 ? 1 : -1;
    this.sum = 0;
    return step;
  }
}

type ViewStore = Pick<Store<InterfaceState>, "get" | "set">;

/** Zoom in or out one ladder step about the canvas's centre. */
export function zoomStep(store: ViewStore, direction: 1 | -1, ratio: number): void {
  const { zoom, pan, view } = store.get();
  if (view === "crt") {
    globalThis.dispatchEvent?.(new CustomEvent("kelvorin-crt-zoom", { detail: direction }));
    return;
  }
  const next = stepZoom(zoom, direction, ratio);
  const k = next / zoom;
  store.set({ zoom: next, pan: [pan[0] * k, pan[1] * k], fit: false });
}

/** Zoom one ladder step about a point given as its offset from the canvas's centre. */
export function zoomAt(store: ViewStore, direction: 1 | -1, ratio: number, p: [number, number]): void {
  const { zoom, pan } = store.get();
  const next = stepZoom(zoom, direction, ratio);
  const k = next / zoom;
  store.set({ zoom: next, pan: [p[0] - (p[0] - pan[0]) * k, p[1] - (p[1] - pan[1]) * k], fit: false });
}

export function fitToWindow(store: ViewStore): void {
  store.set({ fit: true, pan: [0, 0] });
}

export function actualPixels(store: ViewStore, ratio: number): void {
  store.set({ zoom: actualPixelsZoom(ratio), fit: false, pan: [0, 0] });
}

const ASPECT_NAMES: Readonly<Record<Aspect, string>> = { square: "square", pal: "PAL", ntsc: "NTSC" };

/** The pixel aspect actions: one settings edit each. */
export function setPixelAspect(store: Pick<InterfaceStore, "updateSettings">, aspect: Aspect): void {
  store.updateSettings((s) => void (s.frame.aspect = aspect), `Pixel aspect: ${ASPECT_NAMES[aspect]}`);
}
