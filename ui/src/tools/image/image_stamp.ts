// The Image stamp: a picture file, cut out and scaled to its size in the picture's pixels, follows
// the pointer centred as a live preview; a click stamps it as one bulk paint "Image stamp" through
// the coverage stamp, in its own colours (the nearest allowed, or the local piece ditherer) or in
// the fill style through its shape.

import type { Pic } from "../../client/picture";
import { stampCoverage, type StampEdges } from "../../paint/coverage_stamp";
import { mixLevelText, stepLevel } from "../../paint/fills/fill_color";
import { defaultFillStyle } from "../../paint/fills/fill_style";
import { applyLocally } from "../../paint/paint_edits";
import { ditherPiece } from "../../paint/piece_dither/ditherer";
import { methodKind } from "../../paint/piece_dither/methods";
import { currentPalette } from "../../paint/ramps/ramps";
import { MIX_STEPS } from "../pencil_options";
import type { Pointer, Tool, ToolContext } from "../tool";
import {
  cappedSize, cutOut, edgeColor, halvingSteps, hasOwnAlpha, oneToOne, screenAspect, sharpScale, wheelStamp, type Rgba,
} from "./stamp_picture";

export const NO_PICTURE_YET = "Choose a picture to place first (Picture… in the options bar).";

export interface ImageOptions {
  alpha: "auto" | "own";
  bg: "auto" | "black" | "white";
  w: number;
  h: number;
  colors: "own" | "fill";
  dither: string;
  ditherAmount: number;
  ditherSimplify: number;
  edges: StampEdges;
  outline: boolean;
  shadow: boolean;
}

export interface LoadedPicture {
  name: string;
  full: Rgba;
  ownAlpha: boolean;
  edge: [number, number, number];
  cut: { key: string; rgba: Rgba } | null;
  scaled: { key: string; coverage: Float32Array; rgb: Uint8Array; w: number; h: number } | null;
}

interface ImageSession {
  picture: LoadedPicture | null;
  last: Pointer | null;
  base: Pic | null;
  preview: Pic | null;
}

export const imageOptions = (ctx: ToolContext) => ctx.tools.get().image as unknown as ImageOptions;
const setImage = (ctx: ToolContext, over: Partial<ImageOptions>) => ctx.tools.setOptions({ image: { ...ctx.tools.get().image, ...over } });

export const imageSession = (ctx: ToolContext) =>
  ctx.session<ImageSession>("image", () => ({ picture: null, last: null, base: null, preview: null }));

const BACKGROUNDS: Readonly<Record<string, [number, number, number]>> = { black: [0, 0, 0], white: [255, 255, 255] };

/** The cut-out for the options, made again when its key changes. */
export function cutOf(p: LoadedPicture, o: Pick<ImageOptions, "alpha" | "bg">): Rgba {
  const key = JSON.stringify([o.alpha, o.bg, p.name]);
  if (p.cut?.key !== key) {
    const bg = o.alpha === "own" ? null : (BACKGROUNDS[o.bg] ?? p.edge);
    p.cut = { key, rgba: cutOut(p.full, bg) };
  }
  return p.cut.rgba;
}

/** Draws RGBA pixels on a canvas of their size. */
function canvasOf(p: Rgba): OffscreenCanvas {
  const c = new OffscreenCanvas(p.w, p.h);
  c.getContext("2d")!.putImageData(new ImageData(new Uint8ClampedArray(p.data), p.w, p.h), 0, 0);
  return c;
}

/** The cut-out scaled to w × h: halved while more than twice the target, then drawn at it. */
function scaledOf(p: LoadedPicture, o: ImageOptions, px: readonly [number, number]): NonNullable<LoadedPicture["scaled"]> {
  const cut = cutOf(p, o);
  const key = JSON.stringify([p.cut!.key, o.w, o.h]);
  if (p.scaled?.key === key) return p.scaled;
  let source: OffscreenCanvas = canvasOf(cut);
  for (const [w, h] of halvingSteps([cut.w, cut.h], [o.w, o.h])) {
    const next = new OffscreenCanvas(w, h);
    const g = next.getContext("2d")!;
    g.imageSmoothingQuality = "high";
    g.drawImage(source, 0, 0, w, h);
    source = next;
  }
  const out = new OffscreenCanvas(o.w, o.h);
  const g = out.getContext("2d")!;
  g.imageSmoothingEnabled = !sharpScale([source.width, source.height], [o.w, o.h], oneToOne(cut, px));
  g.imageSmoothingQuality = "high";
  g.drawImage(source, 0, 0, o.w, o.h);
  const data = g.getImageData(0, 0, o.w, o.h).data;
  const coverage = new Float32Array(o.w * o.h);
  const rgb = new Uint8Array(3 * o.w * o.h);
  for (let i = 0; i < o.w * o.h; i++) {
    coverage[i] = data[4 * i + 3]! / 255;
    rgb.set(data.subarray(4 * i, 4 * i + 3), 3 * i);
  }
  p.scaled = { key, coverage, rgb, w: o.w, h: o.h };
  return p.scaled;
}

/** Reads a picture file: decoded, capped at 4096 a side, its own transparency and edge colour noted. */
export async function loadPicture(ctx: ToolContext, file: Blob & { name?: string }): Promise<boolean> {
  let full: Rgba;
  try {
    const bitmap = await createImageBitmap(file);
    const [w, h] = cappedSize(bitmap.width, bitmap.height);
    const c = new OffscreenCanvas(w, h);
    const g = c.getContext("2d")!;
    g.imageSmoothingQuality = "high";
    g.drawImage(bitmap, 0, 0, w, h);
    bitmap.close();
    full = { w, h, data: g.getImageData(0, 0, w, h).data };
  } catch (error) {
    ctx.store.say(`That picture couldn't be read: ${error instanceof Error ? error.message : String(error)}`, "error");
    return false;
  }
  const picture: LoadedPicture = { name: file.name ?? "picture", full, ownAlpha: hasOwnAlpha(full), edge: edgeColor(full), cut: null, scaled: null };
  imageSession(ctx).picture = picture;
  const alpha = picture.ownAlpha ? "own" : "auto";
  const o = { ...imageOptions(ctx), alpha } as ImageOptions;
  const cut = cutOf(picture, o);
  const pic = ctx.store.get().pic;
  let size: Partial<ImageOptions> = {};
  if (pic) {
    const one = oneToOne(cut, pic.px);
    if (one[0] <= pic.w && one[1] <= pic.h) size = { w: one[0], h: one[1], edges: "hard" };
    else {
      const aspect = screenAspect(pic.px, ctx.store.get().doc?.settings.frame.aspect);
      let w = Math.max(1, Math.round(pic.w * 0.4));
      let h = Math.max(1, Math.round((w * cut.h * aspect) / cut.w));
      if (h > pic.h) (h = pic.h), (w = Math.max(1, Math.round((h * cut.w) / cut.h / aspect)));
      size = { w, h };
    }
  }
  setImage(ctx, { alpha, ...size });
  return true;
}

/** The stamp's top left corner: the pointer's pixel less half its size. */
export const stampCorner = (o: Pick<ImageOptions, "w" | "h">, p: Pick<Pointer, "x" | "y">): [number, number] => [p.x - Math.floor(o.w / 2), p.y - Math.floor(o.h / 2)];

function ownIndices(ctx: ToolContext, s: NonNullable<LoadedPicture["scaled"]>, o: ImageOptions, x0: number, y0: number, pic: Pic): Int16Array | null {
  if (o.dither === "nearest") return null;
  const doc = ctx.store.get().doc!;
  const grid = ctx.grid.get();
  const on = Uint8Array.from(s.coverage, (c) => (c > 0.02 ? 1 : 0));
  const ordered = methodKind(o.dither) === "ordered";
  const got = ditherPiece({
    rgb: s.rgb, w: s.w, h: s.h, on, x0, y0, method: o.dither, amount: ordered ? doc.settings.dither.strength : o.ditherAmount,
    spread: doc.settings.dither.spread, pal: currentPalette(ctx.store.get()), allowed: doc.settings.allowed, gx: grid.gx, px: pic.px, grid,
  });
  return Int16Array.from(got, (v) => (v === 255 ? -1 : v));
}

function stamp(ctx: ToolContext, pic: Pic, p: Pointer) {
  const s = imageSession(ctx);
  const picture = s.picture;
  if (!picture) return null;
  const state = ctx.store.get();
  const doc = state.doc!;
  const o = imageOptions(ctx);
  const scaled = scaledOf(picture, o, pic.px);
  const [x0, y0] = stampCorner(o, p);
  const own = o.colors === "own";
  const [paint, other] = p.button === 2 ? [state.secondary, state.primary] : [state.primary, state.secondary];
  const t = ctx.tools.get();
  return stampCoverage(
    {
      pic, settings: doc.settings, info: ctx.store.formatInfo(doc.settings.format), grid: ctx.grid.get(), palette: currentPalette(state),
      mode: t.cellMode, mask: t.sel.mask,
    },
    {
      coverage: scaled.coverage, w: scaled.w, h: scaled.h, x0, y0, paint, other, style: t.fills.image ?? defaultFillStyle("image"),
      edges: o.edges, outline: o.outline, shadow: o.shadow, sketch: false,
      own: own ? scaled.rgb : null, indices: own ? ownIndices(ctx, scaled, o, x0, y0, pic) : null,
    },
  );
}

function basePic(ctx: ToolContext, s: ImageSession): Pic | null {
  const now = ctx.store.get().pic;
  if (now && now !== s.preview) s.base = now;
  return s.base;
}

function dropPreview(ctx: ToolContext, s: ImageSession): void {
  if (s.preview && ctx.store.get().pic === s.preview && s.base) ctx.store.set({ pic: s.base });
  s.preview = null;
}

export function showImagePreview(ctx: ToolContext): void {
  const s = imageSession(ctx);
  const pic = basePic(ctx, s);
  if (!pic || !s.last || !s.last.inside || !s.picture || !ctx.store.get().doc) return dropPreview(ctx, s);
  const made = stamp(ctx, pic, s.last);
  if (!made || !("model" in made)) return dropPreview(ctx, s);
  s.preview = applyLocally(pic, made.model.changes);
  ctx.store.set({ pic: s.preview });
}

export const image: Tool = {
  id: "image",
  name: "Image stamp",
  icon: "image",
  key: "K",
  tip: "Place a picture (a logo): it follows the pointer, centered; click to stamp it. Its colors: its own (the nearest allowed) or the fill style.",
  altPicks: true,
  hover(p, ctx) {
    imageSession(ctx).last = p;
    showImagePreview(ctx);
  },
  up(p, ctx) {
    imageSession(ctx).last = p;
    showImagePreview(ctx);
  },
  down(p, ctx) {
    const s = imageSession(ctx);
    s.last = p;
    if (!s.picture) return ctx.store.say(NO_PICTURE_YET, "error");
    const pic = basePic(ctx, s);
    if (!pic) return;
    dropPreview(ctx, s);
    const made = stamp(ctx, pic, p);
    if (!made) return;
    if ("refused" in made) return ctx.store.say(made.refused, "error");
    void ctx.reports.commit(made.model, "Image stamp", true);
  },
  cancel(ctx) {
    const s = imageSession(ctx);
    s.last = null;
    dropPreview(ctx, s);
  },
  keys(text, ctx) {
    // Shift+[ and Shift+]: the fill style's dither mix a level less or more, while it paints through the fill style.
    const step = MIX_STEPS[text];
    const fill = ctx.tools.get().fills.image;
    if (!step || imageOptions(ctx).colors !== "fill" || fill?.kind !== "dither") return false;
    ctx.tools.setFill("image", { level: stepLevel(fill, step) });
    ctx.store.say(`Dither mix: ${mixLevelText(ctx.tools.get().fills.image!)}`);
    return true;
  },
  altWheel(step, pic, ctx) {
    const picture = imageSession(ctx).picture;
    if (!picture || !pic) return;
    const o = imageOptions(ctx);
    const cut = cutOf(picture, o);
    const aspect = screenAspect(pic.px, ctx.store.get().doc?.settings.frame.aspect);
    const next = wheelStamp([o.w, o.h], oneToOne(cut, pic.px), step, cut.h / cut.w, aspect);
    if (next) setImage(ctx, { w: next[0], h: next[1] });
  },
};
