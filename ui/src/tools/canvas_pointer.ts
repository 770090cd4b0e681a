// Routes the picture canvas's pointer events to the current tool, in picture coordinates.

import type { InterfaceStore } from "../client/interface_store";
import type { ToolRouter } from "./registry";
import { pointerAt, type Pointer, type ToolContext } from "./tool";
import { attachToolOverlay } from "./tool_overlay";

export function attachToolPointer(canvas: HTMLCanvasElement, store: InterfaceStore, router: ToolRouter, ctx?: ToolContext): () => void {
  let button = 0;
  const overlay = ctx ? attachToolOverlay(canvas, ctx, router) : null;
  let active: number | null = null;

  const pointer = (e: PointerEvent | MouseEvent, b: number): Pointer | null => {
    const pic = store.get().pic;
    if (!pic) return null;
    const rect = canvas.getBoundingClientRect();
    if (rect.width <= 0 || rect.height <= 0) return null;
    const fx = ((e.clientX - rect.left) / rect.width) * pic.w;
    const fy = ((e.clientY - rect.top) / rect.height) * pic.h;
    const p = pointerAt(fx, fy, pic.w, pic.h, b, { shift: e.shiftKey, alt: e.altKey, ctrl: e.ctrlKey || e.metaKey });
    p.scale = [rect.width / pic.w, rect.height / pic.h];
    return p;
  };

  const down = (e: PointerEvent) => {
    if (active !== null || store.get().view !== "result") return;
    const p = pointer(e, e.button);
    if (!p) return;
    e.preventDefault();
    active = e.pointerId;
    button = p.button;
    canvas.setPointerCapture?.(e.pointerId);
    router.press(p);
  };
  const move = (e: PointerEvent) => {
    if (active !== null && e.pointerId !== active) return;
    router.move(pointer(e, button));
    overlay?.redraw();
  };
  const up = (e: PointerEvent) => {
    if (e.pointerId !== active) return;
    active = null;
    const p = pointer(e, button);
    if (p) void router.release(p);
    else router.cancel();
  };
  const cancel = (e: PointerEvent) => {
    if (e.pointerId !== active) return;
    active = null;
    router.cancel();
  };
  const leave = () => {
    if (active === null) router.move(null);
    overlay?.redraw();
  };
  const menu = (e: Event) => e.preventDefault();

  canvas.addEventListener("pointerdown", down);
  canvas.addEventListener("pointermove", move);
  canvas.addEventListener("pointerup", up);
  canvas.addEventListener("pointercancel", cancel);
  canvas.addEventListener("pointerleave", leave);
  canvas.addEventListener("contextmenu", menu);
  return () => {
    overlay?.detach();
    canvas.removeEventListener("pointerdown", down);
    canvas.removeEventListener("pointermove", move);
    canvas.removeEventListener("pointerup", up);
    canvas.removeEventListener("pointercancel", cancel);
    canvas.removeEventListener("pointerleave", leave);
    canvas.removeEventListener("contextmenu", menu);
  };
}
