// The Gradient and Light tools, and the handlers every owner of the live gradient shares: its
// press, drag, release, cancel, keys, cursor and overlay.

import { haloStroke } from "../canvas/overlays";
import { familyOf } from "../engine/format_family";
import { paintColors } from "../paint/brush";
import { paintRamp } from "../paint/fills/fill_color";
import { defaultFillStyle } from "../paint/fills/fill_style";
import { lightOptions } from "../paint/light";
import { currentPalette } from "../paint/ramps/ramps";
import { rgbCss } from "../panels/color_text";
import { grabAt, handlePoint, type ViewBox } from "./gradient_line";
import { LIGHT_IN_ECM, liveGradient, readoutText, type Owner } from "./live_gradient";
import type { Pointer, Tool, ToolContext } from "./tool";


function cursorOf(p: Pointer, ctx: ToolContext, owner: Owner): string {
  const live = liveGradient(ctx);
  const what = live.dragWhat();
  if (what === "a" || what === "b" || what === "move") return "grabbing";
  const line = live.owner() === owner ? live.line() : null;
  if (!line) return "crosshair";
  const grab = grabAt(line, [p.fx, p.fy], p.scale ?? [1, 1], p.view);
  if (grab?.what === "move") return "move";
  if (grab) return p.ctrl ? "crosshair" : "grab";
  return "crosshair";
}

/** Enter applies, Escape drops, without Ctrl, Alt or Meta. */
function keysOf(text: string, ctx: ToolContext, owner: Owner): boolean {
  const live = liveGradient(ctx);
  if (live.owner() !== owner) return false;
  const key = text.replace(/^Shift\+/, "");
  if (key === "Enter") void live.apply();
  else if (key === "Esc") live.drop();
  else return false;
  return true;
}

/** A white triangle with its tip at (x, y), pointing along (ux, uy): `long` deep, `half` wide each side. */
function arrowHead(g: CanvasRenderingContext2D, x: number, y: number, ux: number, uy: number, long: number, half: number): void {
  g.beginPath();
  g.moveTo(x, y);
  g.lineTo(x - long * ux - half * uy, y - long * uy + half * ux);
  g.lineTo(x - long * ux + half * uy, y - long * uy - half * ux);
  g.closePath();
  g.fillStyle = "#fff";
  g.fill();
  g.lineWidth = 1;
  g.strokeStyle = "rgba(0,0,0,.85)";
  g.stroke();
}

function disc(g: CanvasRenderingContext2D, x: number, y: number, r: number, fill: string): void {
  g.beginPath();
  g.arc(x, y, r, 0, 2 * Math.PI);
  g.fillStyle = fill;
  g.fill();
  haloStroke(g, [3, "rgba(0,0,0,.75)"], [1.5, "#fff"]);
}

/** The line, its arrowhead, the handles and the readout of the live gradient, for its owner. */
function overlayOf(g: CanvasRenderingContext2D, scale: [number, number], ctx: ToolContext, owner: Owner): void {
  const live = liveGradient(ctx);
  const line = live.owner() === owner ? live.line() : null;
  const readout = live.readout();
  if (!line || !readout) return;
  // The canvas in the overlay's own units (CSS pixels from the picture's top left).
  const t = g.getTransform();
  const left = -t.e / (t.a || 1);
  const top = -t.f / (t.d || 1);
  const right = left + g.canvas.width / (t.a || 1);
  const bottom = top + g.canvas.height / (t.d || 1);
  const view: ViewBox = [left / scale[0], top / scale[1], right / scale[0], bottom / scale[1]];
  const [ax, ay] = [line.a[0] * scale[0], line.a[1] * scale[1]];
  const [bx, by] = [line.b[0] * scale[0], line.b[1] * scale[1]];
  const length = Math.hypot(bx - ax, by - ay);
  const handleAt = (end: readonly [number, number]): [number, number, boolean] => {
    const shown = handlePoint([end[0], end[1]], scale, view);
    return [shown.at[0] * scale[0], shown.at[1] * scale[1], shown.outside];
  };
  /** A small triangle pointing from a held handle toward its point off the canvas. */
  const pointer = (hx: number, hy: number, to: readonly [number, number]) => {
    const d = Math.hypot(to[0] - hx, to[1] - hy) || 1;
    const [ux, uy] = [(to[0] - hx) / d, (to[1] - hy) / d];
    arrowHead(g, hx + 11 * ux, hy + 11 * uy, ux, uy, 4, 4);
  };
  const [hax, hay, aOut] = handleAt(line.a);
  const [hbx, hby, bOut] = handleAt(line.b);
  g.save();
  g.lineCap = "round";
  const light = owner === "light" ? lightOptions(ctx.tools.get().light) : null;
  if (light?.source === "lamp") {
    g.setLineDash([4, 4]);
    g.lineWidth = 1;
    g.strokeStyle = "rgba(255,255,255,.8)";
    g.beginPath();
    g.arc(ax, ay, length, 0, 2 * Math.PI);
    g.stroke();
    g.setLineDash([]);
  }
  for (const [width, colour] of [[3, "rgba(0,0,0,.6)"], [1, "#fff"]] as const) {
    g.lineWidth = width;
    g.strokeStyle = colour;
    g.beginPath();
    g.moveTo(ax, ay);
    g.lineTo(bx, by);
    g.stroke();
  }
  if (length > 24) {
    arrowHead(g, bx, by, (bx - ax) / length, (by - ay) / length, 10, 5);
  }
  if (light) {
    if (light.source === "sun") {
      g.lineWidth = 2;
      g.strokeStyle = "#ffd84a";
      for (let k = 0; k < 8; k++) {
        const ray = (k * Math.PI) / 4;
        g.beginPath();
        g.moveTo(hax + 9 * Math.cos(ray), hay + 9 * Math.sin(ray));
        g.lineTo(hax + 13 * Math.cos(ray), hay + 13 * Math.sin(ray));
        g.stroke();
      }
    }
    disc(g, hax, hay, 6, light.source === "sun" ? "#ffd84a" : "#fff3c4");
    disc(g, hbx, hby, 4, "#fff");
  } else {
    const state = ctx.store.get();
    const palette = currentPalette(state);
    const [paint, other] = paintColors(0, state.primary, state.secondary);
    const style = ctx.tools.get().fills[owner] ?? defaultFillStyle(owner);
    const ramp = paintRamp(style, { paint, other, palette, allowed: state.doc?.settings.allowed, reverse: ctx.tools.get().gradReverse });
    disc(g, hax, hay, 5, rgbCss(palette[ramp[0] ?? paint]));
    disc(g, hbx, hby, 5, rgbCss(palette[ramp.at(-1) ?? other]));
  }
  if (aOut) pointer(hax, hay, [ax, ay]);
  if (bOut) pointer(hbx, hby, [bx, by]);
  const text = readoutText(readout);
  g.font = "11px system-ui, sans-serif";
  const width = g.measureText(text).width;
  const tx = Math.max(left + 2, Math.min(hbx + 10, right - width - 2));
  const ty = Math.min(bottom - 4, Math.max(top + 12, hby - 10));
  g.lineWidth = 3;
  g.strokeStyle = "rgba(0,0,0,.85)";
  g.strokeText(text, tx, ty);
  g.fillStyle = "#fff";
  g.fillText(text, tx, ty);
  g.restore();
}

/** The handlers of a tool that places live gradients of its own. */
export function liveHandlers(owner: Owner): Pick<Tool, "busy" | "down" | "drag" | "up" | "cancel" | "cursor" | "overlay" | "keys"> {
  return {
    busy: (ctx) => liveGradient(ctx).owner() === owner,
    down: (p, ctx) => liveGradient(ctx).press(owner, p),
    drag: (p, ctx) => liveGradient(ctx).move(p),
    up: (_p, ctx) => liveGradient(ctx).release(),
    cancel: (ctx) => liveGradient(ctx).cancel(),
    cursor: (p, ctx) => cursorOf(p, ctx, owner),
    overlay: (g, scale, ctx) => overlayOf(g, scale, ctx, owner),
    keys: (text, ctx) => keysOf(text, ctx, owner),
  };
}

export const gradient: Tool = {
  id: "gradient",
  name: "Gradient",
  icon: "gradient",
  key: "Shift+G",
  tip: "Fill the selection (or the whole picture) with a gradient: drag where it goes, then drag its ends to adjust; Enter applies it.",
  ...liveHandlers("gradient"),
};

export const light: Tool = {
  id: "light",
  name: "Light",
  icon: "light",
  key: "J",
  tip: "Light the picture: drag from the light toward what it lights; the colors there go lighter and darker along their own ramps. Drag its ends to adjust it; Enter applies it.",
  why: (ctx) => {
    const doc = ctx.store.get().doc;
    return doc && familyOf(ctx.store.formatInfo(doc.settings.format)) === "charset_logo" ? LIGHT_IN_ECM : null;
  },
  ...liveHandlers("light"),
};
