// The fixed table of the 21 tools, the formats they serve, and the routing of pointer presses to
// the current tool.

import type { FormatInfo } from "../engine/shell";
import type { ToolContext, Pointer, Tool } from "./tool";
import { eraser, pencil } from "./pencil";
import { fill, replace } from "./fill";
import { frame } from "./frame";
import { gradient, light } from "./gradient";
import { picker } from "./picker";
import { hand } from "./hand";
import { zoom } from "./zoom";
import { move } from "./move";
import { marquee } from "./marquee";
import { lasso } from "./lasso";
import { wand } from "./wand";
import { snap } from "./snap";
import { spritesTool } from "./sprites";
import { linesTool } from "./lines";
import { shapes } from "./shapes";
import { warpTool } from "./warp/warp";
import { text } from "./text/text_tool";
import { image } from "./image/image_stamp";

export const TOOLS: readonly Tool[] = [
  frame,
  move,
  marquee,
  lasso,
  wand,
  warpTool,
  pencil,
  eraser,
  fill,
  gradient,
  light,
  replace,
  shapes,
  text,
  image,
  spritesTool,
  snap,
  linesTool,
  picker,
  hand,
  zoom,
];

export const TOOL_GROUPS: readonly (readonly string[])[] = [
  ["frame"],
  ["move", "marquee", "lasso", "wand", "warp"],
  ["pencil", "eraser", "fill", "gradient", "light", "replace", "shapes", "text", "image"],
  ["sprites", "snap", "lines"],
  ["picker", "hand", "zoom"],
];

/** A lookup of an unknown id yields the Pencil. */
export function toolById(id: string): Tool {
  return TOOLS.find((t) => t.id === id) ?? pencil;
}

export function available(tool: Tool, format: FormatInfo | undefined): boolean {
  return !tool.serves || (format !== undefined && tool.serves(format));
}

export function reason(tool: Tool, ctx: ToolContext): string | null {
  return tool.why?.(ctx) ?? null;
}

/** The groups with only the tools the format offers; empty groups dropped. */
export function toolGroups(format: FormatInfo | undefined): Tool[][] {
  return TOOL_GROUPS.map((g) => g.map(toolById).filter((t) => available(t, format))).filter((g) => g.length > 0);
}

/** Hands presses, moves and releases on the picture to the current tool. */
export function createToolRouter(ctx: ToolContext) {
  let pressed: Tool | null = null;
  ctx.tools.setHooks({
    refusal: (id) => {
      const why = reason(toolById(id), ctx);
      if (why) ctx.store.say(why, "error");
      return why;
    },
    beforeChange: (from, to) => {
      // Hand and Zoom look around an open warp; any other tool calls it off, which applies it.
      const warping = ctx.warp?.isOpen() === true;
      const looks = to === "hand" || to === "zoom";
      if (!(warping && looks)) toolById(from).cancel?.(ctx);
      if (warping && !looks && from !== "warp" && to !== "warp") ctx.warp!.cancel();
      // A tool that doesn't work on floating pieces puts the one floating down first.
      const next = toolById(to);
      if (!next.keepsFloat && !next.nav) void ctx.pieces.placePiece();
    },
  });
  // The Pencil takes over when the format no longer offers the current tool.
  ctx.store.subscribe((state, previous) => {
    const format = state.doc?.settings.format;
    if (format !== previous.doc?.settings.format && !available(toolById(ctx.tools.get().tool), format ? ctx.store.formatInfo(format) : undefined)) {
      ctx.tools.setOptions({ tool: "pencil" });
    }
  });
  ctx.store.onDocumentReplaced(() => {
    pressed?.cancel?.(ctx);
    pressed = null;
  });
  return {
    current: (): Tool => toolById(ctx.tools.get().tool),
    press(p: Pointer): void {
      const current = toolById(ctx.tools.get().tool);
      const tool = p.alt && current.altPicks ? picker : current;
      if (reason(tool, ctx)) return;
      // The picture shown is the last one that worked, not the document's: a stroke would not land.
      const refusal = tool === picker || tool.nav ? null : ctx.store.paintRefusal();
      if (refusal !== null) {
        ctx.store.say(refusal, "error");
        return;
      }
      pressed = tool;
      tool.down?.(p, ctx);
    },
    move(p: Pointer | null): void {
      if (pressed && p) pressed.drag?.(p, ctx);
      else toolById(ctx.tools.get().tool).hover?.(p, ctx);
    },
    release(p: Pointer): Promise<unknown> {
      const tool = pressed;
      pressed = null;
      return Promise.resolve(tool?.up?.(p, ctx));
    },
    cancel(): void {
      pressed?.cancel?.(ctx);
      pressed = null;
    },
    dragging: () => pressed !== null,
  };
}

export type ToolRouter = ReturnType<typeof createToolRouter>;
