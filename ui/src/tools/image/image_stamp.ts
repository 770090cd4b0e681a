// The Image stamp: a picture file, cut out and scaled to its size in the picture's pixels, follows
// the pointer centred as a live preview; a click stamps it as one bulk paint "Image stamp" through
// the coverage stamp, in its own colours (the nearest allowed, or the local piece ditherer with the
// engine's exact answer replacing it) or in the fill style through its shape.

import type { Pic } from "../../client/picture";
import { cellRule } from "../../paint/cell_rules";
import { stampCorner, stampCoverage, type StampEdges } from "../../paint/coverage_stamp";
import { mixLevelText, stepLevel } from "../../paint/fills/fill_color";
import { defaultFillStyle } from "../../paint/fills/fill_style";
import { applyLocally } from "../../paint/paint_edits";
import { ditherPhase } from "../../paint/paste_picture";
import { ditherPiece } from "../../paint/piece_dither/ditherer";
import {
  createDitherQueue, ditherRequest, pieceCellRule, type DitherQueue, type EngineDitherScene, type PlacedRgba,
} from "../../paint/piece_dither/engine_dither";
import { methodKind } from "../../paint/piece_dither/methods";
import { currentPalette } from "../../paint/ramps/ramps";
import { MIX_STEPS } from "../pencil_options";
import type { Pointer, Tool, ToolContext } from "../tool";
import {
  cappedSize, cutOut, edgeColor, halvingSteps, hasOwnAlpha, oneToOne, screenAspect, sharpScale, stampPictureSize, unreadable,
  wheelStamp, type Rgba,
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

/** The own colours at one placement: the local ones until the engine's exact ones arrive. */
interface OwnColors {
  key: string;
  indices: Int16Array | null;
  exact: boolean;
  /** The presses waiting for the exact ones. */
  waiting: (() => void)[];
}

interface ImageSession {
  picture: LoadedPicture | null;
  last: Pointer | null;
  base: Pic | null;
  preview: Pic | null;
  own: OwnColors | null;
  /** The hand-shaded methods' exact answers without the cell rule, by key; cleared when full. */
  hand: Map<string, Int16Array>;
  queue: DitherQueue | null;
  /** A press waits for the exact colours: the pointer's previews hold still meanwhile. */
  pressing: boolean;
}

/** How long a press waits for the engine's exact own colours. */
export const EXACT_WAIT_MS = 800;
const HAND_KEPT = 64;

export const imageOptions = (ctx: ToolContext) => ctx.tools.get().image as unknown as ImageOptions;
const setImage = (ctx: ToolContext, over: Partial<ImageOptions>) => ctx.tools.setOptions({ image: { ...ctx.tools.get().image, ...over } });

export const imageSession = (ctx: ToolContext) =>
  ctx.session<ImageSession>("image", () => ({ picture: null, last: null, base: null, preview: null, own: null, hand: new Map(), queue: null, pressing: false }));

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
    // Measured before it is decoded: a huge or crafted file would exhaust the page.
    const size = stampPictureSize(new Uint8Array(await file.arrayBuffer()));
    if (typeof size === "string") {
      ctx.store.say(size, "error");
      return false;
    }
    const bitmap = await createImageBitmap(file);
    const [w, h] = cappedSize(bitmap.width, bitmap.height);
    const c = new OffscreenCanvas(w, h);
    const g = c.getContext("2d")!;
    g.imageSmoothingQuality = "high";
    g.drawImage(bitmap, 0, 0, w, h);
    bitmap.close();
    full = { w, h, data: g.getImageData(0, 0, w, h).data };
  } catch {
    ctx.store.say(unreadable("the browser couldn't read it."), "error");
    return false;
  }
  const picture: LoadedPicture = { name: file.name ?? "picture", full, ownAlpha: hasOwnAlpha(full), edge: edgeColor(full), cut: null, scaled: null };
  const s = imageSession(ctx);
  s.picture = picture;
  s.own = null;
  s.hand.clear();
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

/** The stamp's top left corner for the pointer, snapped to the guides. */
const cornerOf = (o: ImageOptions, p: Pointer) => stampCorner(o.w, o.h, p, o.outline, o.shadow);

function localIndices(ctx: ToolContext, s: NonNullable<LoadedPicture["scaled"]>, o: ImageOptions, x0: number, y0: number, pic: Pic): Int16Array | null {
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

/** The stamp's pixels of coverage above 0.02 as a piece at its corner. */
function placedPiece(s: NonNullable<LoadedPicture["scaled"]>, x: number, y: number): PlacedRgba {
  const rgba = new Uint8Array(4 * s.w * s.h);
  for (let k = 0; k < s.w * s.h; k++) {
    if (s.coverage[k]! <= 0.02) continue;
    rgba.set(s.rgb.subarray(3 * k, 3 * k + 3), 4 * k);
    rgba[4 * k + 3] = 255;
  }
  return { rgba, w: s.w, h: s.h, x, y };
}

/** Each picture the stamp was placed on, numbered: under the cell rule an answer holds for one picture. */
const pictures = new WeakMap<Pic, number>();
let pictureCount = 0;
const pictureId = (pic: Pic) => pictures.get(pic) ?? (pictures.set(pic, ++pictureCount), pictureCount);

function sceneOf(ctx: ToolContext, pic: Pic): EngineDitherScene {
  const state = ctx.store.get();
  const doc = state.doc!;
  return {
    pic, rule: cellRule(pic, doc.settings, ctx.store.formatInfo(doc.settings.format)), mode: ctx.tools.get().cellMode, grid: ctx.grid.get(),
    palette: currentPalette(state), allowed: doc.settings.allowed, strength: doc.settings.dither.strength, spread: doc.settings.dither.spread ?? null,
  };
}

function queueOf(ctx: ToolContext, s: ImageSession): DitherQueue | null {
  const send = ctx.send;
  if (!send) return null;
  s.queue ??= createDitherQueue(async (request) => (await send("dither_piece", request.args, request.body)).bytes, {
    setTimeout: (run, ms) => setTimeout(run, ms),
    clearTimeout: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
  });
  return s.queue;
}

/**
 * The own colours at the corner: kept while nothing that shapes them changes; the local ditherer's
 * at once, exact for the nearest and ordered methods without the cell rule, else asked of the engine.
 */
function ownColors(ctx: ToolContext, scaled: NonNullable<LoadedPicture["scaled"]>, o: ImageOptions, x0: number, y0: number, pic: Pic): OwnColors {
  const s = imageSession(ctx);
  const scene = sceneOf(ctx, pic);
  const piece = placedPiece(scaled, x0, y0);
  const cells = pieceCellRule(scene, piece) !== null;
  const kind = methodKind(o.dither);
  const amount = kind === "ordered" ? scene.strength : o.ditherAmount;
  const where = cells ? [x0, y0, pictureId(pic)] : ditherPhase(o.dither, scene.grid, x0, y0);
  const { gx, tie, band } = scene.grid;
  const key = JSON.stringify([scaled.key, o.dither, amount, o.ditherSimplify, scene.spread, scene.palette, scene.allowed, pic.px, gx, tie, band, where]);
  if (s.own?.key === key) return s.own;
  const kept = kind === "hand" && !cells ? s.hand.get(key) : undefined;
  const queue = queueOf(ctx, s);
  const exact = kept !== undefined || (!cells && (kind === "nearest" || kind === "ordered")) || !queue;
  const own: OwnColors = { key, indices: kept ?? localIndices(ctx, scaled, o, x0, y0, pic), exact, waiting: [] };
  s.own = own;
  if (exact) return own;
  queue!.ask(ditherRequest(scene, piece, { method: o.dither, amount: o.ditherAmount, simplify: o.ditherSimplify }), (pix) => {
    own.indices = Int16Array.from(pix, (v) => (v === 255 ? -1 : v));
    own.exact = true;
    if (kind === "hand" && !cells) {
      if (s.hand.size >= HAND_KEPT) s.hand.clear();
      s.hand.set(key, own.indices);
    }
    for (const done of own.waiting.splice(0)) done();
    if (s.own === own && !s.pressing && ctx.tools.get().tool === "image" && s.last?.inside) showImagePreview(ctx);
  });
  return own;
}

/** Waits for the exact own colours, at most `EXACT_WAIT_MS`. */
function exactOrLate(own: OwnColors): Promise<void> {
  if (own.exact) return Promise.resolve();
  return new Promise((done) => {
    own.waiting.push(done);
    setTimeout(done, EXACT_WAIT_MS);
  });
}

function stamp(ctx: ToolContext, pic: Pic, p: Pointer, own: OwnColors | null = null) {
  const s = imageSession(ctx);
  const picture = s.picture;
  if (!picture) return null;
  const state = ctx.store.get();
  const doc = state.doc!;
  const o = imageOptions(ctx);
  const scaled = scaledOf(picture, o, pic.px);
  const [x0, y0] = cornerOf(o, p);
  const ownColor = o.colors === "own";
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
      own: ownColor ? scaled.rgb : null, indices: ownColor ? (own ?? ownColors(ctx, scaled, o, x0, y0, pic)).indices : null,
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
    const s = imageSession(ctx);
    s.last = p;
    if (!s.pressing) showImagePreview(ctx);
  },
  up(p, ctx) {
    const s = imageSession(ctx);
    s.last = p;
    if (!s.pressing) showImagePreview(ctx);
  },
  down(p, ctx) {
    const s = imageSession(ctx);
    s.last = p;
    if (s.pressing) return;
    if (!s.picture) return ctx.store.say(NO_PICTURE_YET, "error");
    const first = basePic(ctx, s);
    if (!first || !ctx.store.get().doc) return;
    const o = imageOptions(ctx);
    let own: OwnColors | null = null;
    if (o.colors === "own") {
      const [x0, y0] = cornerOf(o, p);
      own = ownColors(ctx, scaledOf(s.picture, o, first.px), o, x0, y0, first);
    }
    s.pressing = true;
    void (own ? exactOrLate(own) : Promise.resolve()).then(() => {
      s.pressing = false;
      const pic = basePic(ctx, s);
      if (!pic) return;
      dropPreview(ctx, s);
      const made = stamp(ctx, pic, p, own);
      if (!made) return;
      if ("refused" in made) return ctx.store.say(made.refused, "error");
      void ctx.reports.commit(made.model, "Image stamp", true);
    });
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
