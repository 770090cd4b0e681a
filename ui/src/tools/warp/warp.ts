// The Warp tool: its record in the tools table, handing the pointer to the open warp.

import type { Tool } from "../tool";

export const warpTool: Tool = {
  id: "warp",
  name: "Warp",
  icon: "warp",
  key: "D",
  tip: "Warp and extrude the selection: add steps (Corners, Envelope, Radial, Ring, Extrude), drag their handles, Enter applies.",
  busy: (ctx) => ctx.warp?.isOpen() === true,
  down: (p, ctx) => ctx.warp?.down(p),
  drag: (p, ctx) => ctx.warp?.move(p),
  up: (_p, ctx) => ctx.warp?.release(),
  hover: (p, ctx) => ctx.warp?.hover(p),
  cancel: (ctx) => ctx.warp?.cancel(),
  cursor: (p, ctx) => ctx.warp?.cursor(p) ?? "crosshair",
  overlay: (g, scale, ctx) => ctx.warp?.overlay(g, scale, true),
};
