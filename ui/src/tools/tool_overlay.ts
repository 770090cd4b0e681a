// A see-through canvas laid over the picture, where the current tool draws its marks.

import type { ToolRouter } from "./registry";
import type { ToolContext } from "./tool";

export function attachToolOverlay(canvas: HTMLCanvasElement, ctx: ToolContext, router: ToolRouter): { redraw(): void; detach(): void } {
  const parent = canvas.parentElement;
  const overlay = document.createElement("canvas");
  overlay.className = "tool-overlay";
  overlay.style.position = "absolute";
  overlay.style.pointerEvents = "none";
  parent?.appendChild(overlay);
  let frame = 0;

  const draw = () => {
    frame = 0;
    const pic = ctx.store.get().pic;
    const rect = canvas.getBoundingClientRect();
    const host = parent?.getBoundingClientRect();
    if (!pic || !host || rect.width <= 0) return;
    const dpr = globalThis.devicePixelRatio || 1;
    overlay.style.left = `${rect.left - host.left}px`;
    overlay.style.top = `${rect.top - host.top}px`;
    overlay.style.width = `${rect.width}px`;
    overlay.style.height = `${rect.height}px`;
    overlay.width = Math.round(rect.width * dpr);
    overlay.height = Math.round(rect.height * dpr);
    const g = overlay.getContext("2d");
    if (!g) return;
    g.clearRect(0, 0, overlay.width, overlay.height);
    router.current().overlay?.(g, [overlay.width / pic.w, overlay.height / pic.h], ctx);
  };
  const redraw = () => {
    if (!frame) frame = requestAnimationFrame(draw);
  };
  const unsubscribe = [ctx.store.subscribe(redraw), ctx.tools.subscribe(redraw), ctx.brush.subscribe(redraw)];
  window.addEventListener("resize", redraw);
  return {
    redraw,
    detach() {
      for (const u of unsubscribe) u();
      window.removeEventListener("resize", redraw);
      if (frame) cancelAnimationFrame(frame);
      overlay.remove();
    },
  };
}
