// Where the CRT view looks on the screen: the fitted view widened to the canvas's shape, zooming
// about a point, and the info line under the picture.

import type { CrtSignalReply } from "../engine/crt";
import type { ScreenView } from "./tube_math";

/** The fit view widened to a canvas of aspect `canvasAspect` (width / height), centred. */
export function fitToCanvas(fit: ScreenView, pixelAspect: number, canvasAspect: number): ScreenView {
  const screenAspect = (fit.w * pixelAspect) / fit.h;
  if (canvasAspect > screenAspect) {
    const w = (fit.h * canvasAspect) / pixelAspect;
    return { x: fit.x - (w - fit.w) / 2, y: fit.y, w, h: fit.h };
  }
  const h = (fit.w * pixelAspect) / canvasAspect;
  return { x: fit.x, y: fit.y - (h - fit.h) / 2, w: fit.w, h };
}

/** Zoomed by `f` about the point at (fx, fy) of the canvas: no wider than the fit, no narrower than 8 hires pixels. */
export function zoomView(view: ScreenView, fitWidth: number, f: number, fx: number, fy: number): ScreenView {
  const w = Math.min(fitWidth, Math.max(8, view.w * f));
  const h = (view.h * w) / view.w;
  return { x: view.x + (view.w - w) * fx, y: view.y + (view.h - h) * fy, w, h };
}

/** The view moved against a pointer's movement, given as shares of the canvas's displayed size. */
export function panView(start: ScreenView, dxShare: number, dyShare: number): ScreenView {
  return { ...start, x: start.x - dxShare * start.w, y: start.y - dyShare * start.h };
}

export function infoLine(reply: Pick<CrtSignalReply, "standard" | "vic" | "lines" | "frameHz">, ms: number, level: number): string {
  const light = level !== 0 ? ` · light ${Math.round(level * 100)}%` : "";
  return `${reply.standard.toUpperCase()} ${reply.vic.toUpperCase()} · ${reply.lines} lines · ${reply.frameHz.toFixed(2)} Hz · signal ${ms.toFixed(1)} ms${light}`;
}
