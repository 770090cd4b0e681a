// The two previews that replace the shown pixels on the canvas: the bitmap without its sprites
// (Q) and the picture as resolving its clashes would make it (P).

import type { Pic } from "../client/picture";
import type { SendCommand } from "../client/command";
import type { RunInTurn } from "../client/turn";
import { createStore, type Store } from "../client/store";
import { thousands } from "../client/words";
import type { ResolvePreviewReply } from "../engine/tools";
import type { InterfaceStore } from "../client/interface_store";
import type { Toasts } from "../client/toast";
import type { StrokeReports } from "../paint/stroke_report";
import type { ToolStateStore } from "../paint/tool_state";
import type { ViewOptions } from "./view_options";

/** The preview waits this long after a picture, so that a burst of renders costs one request. */
export const PREVIEW_WAIT_MS = 120;

/** The bitmap alone from the report's hexadecimal `bitmap`: one digit a pixel, or null for text of another length. */
export function hexBitmap(text: unknown, w: number, h: number): Uint8Array | null {
  if (typeof text !== "string" || text.length !== w * h) return null;
  const out = new Uint8Array(w * h);
  for (let i = 0; i < out.length; i++) {
    const v = parseInt(text[i]!, 16);
    if (Number.isNaN(v)) return null;
    out[i] = v;
  }
  return out;
}

/** The preview's pixels with every pixel painted since it was asked showing as it is now. */
export function mergePreview(px: Uint8Array, asked: Uint8Array, shown: Uint8Array): Uint8Array {
  const out = new Uint8Array(px.length);
  for (let i = 0; i < px.length; i++) out[i] = shown[i] !== asked[i] ? shown[i]! : px[i]!;
  return out;
}

export interface ResolvedPreview {
  /** The picture it was asked for. */
  pic: Pic | null;
  /** That picture's shown pixels when it was asked. */
  asked: Uint8Array | null;
  px: Uint8Array | null;
  info: ResolvePreviewReply | null;
  busy: boolean;
  error: string | null;
}

const EMPTY: ResolvedPreview = { pic: null, asked: null, px: null, info: null, busy: false, error: null };

const plural = (n: number, noun: string) => `${thousands(n)} ${noun}${n === 1 ? "" : "s"}`;

/** The preview's line on the checks card; `noun` is "sprite" for the sprite sheet, else "cell". */
export function previewSentence(p: Pick<ResolvedPreview, "info" | "busy" | "error">, noun: string): string {
  if (p.error) return `Can't preview: ${p.error}`;
  const info = p.info;
  if (!info) return "Working it out…";
  if (info.cells === 0) return "Nothing clashes";
  const placed = info.placed?.length ?? 0;
  const recolored = info.recolored ?? 0;
  const head = plural(info.cells, noun);
  if (placed === 0 && recolored === 0) return `${head}: recoloring can't fix them`;
  const parts: string[] = [];
  if (placed > 0) parts.push(plural(placed, "sprite"));
  if (recolored > 0) parts.push(`${thousands(recolored)} px recolored`);
  const left = info.left > 0 ? ` (${thousands(info.left)} still clash)` : "";
  return `${head}: ${parts.join(", ") || "nothing changes"}${left}`;
}

/** Whether applying the preview would change anything. */
export function previewChanges(info: ResolvePreviewReply | null): boolean {
  return !!info && ((info.placed?.length ?? 0) > 0 || (info.recolored ?? 0) > 0);
}

export interface SpritePreviewDeps {
  send: SendCommand;
  inTurn: RunInTurn;
  redraw(): void;
  setTimeout?: (run: () => void, ms: number) => unknown;
  clearTimeout?: (id: unknown) => void;
}

export interface SpritePreviews {
  /** The resolved preview's store, for the checks card. */
  resolved: Store<ResolvedPreview>;
  /** The bitmap without its sprites for this picture, asking the engine once when the report has none. */
  bitmapAlone(pic: Pic): Uint8Array | null;
  /** While the preview is on, the canvas asks for each picture it draws. */
  ask(pic: Pic): void;
  /** The pixels the preview shows over this picture, or null while it has none for its size. */
  resolvedPixels(pic: Pic, version: number): Uint8Array | null;
  /** The sprites the preview shows as its own: when it has pixels and places sprites. */
  ownSprites(): ResolvePreviewReply["sprites"] | null;
  /** Drops the request in flight and everything kept (the preview was turned off). */
  clear(): void;
  /** Whether the preview is on; the page tells it. */
  isOn(): boolean;
  setOn(on: boolean): void;
}

export function createSpritePreviews(deps: SpritePreviewDeps): SpritePreviews {
  const later = deps.setTimeout ?? ((run, ms) => globalThis.setTimeout(run, ms));
  const cancel = deps.clearTimeout ?? ((id) => globalThis.clearTimeout(id as ReturnType<typeof setTimeout>));
  const resolved = createStore<ResolvedPreview>({ ...EMPTY });

  let aloneFor: Pic | null = null;
  let alone: Uint8Array | null = null;
  let aloneAsked: Pic | null = null;

  let waiting: Pic | null = null;
  let timer: unknown = null;
  /** The latest picture asked for; replies for any other are dropped. */
  let latest: Pic | null = null;
  let merged: { key: unknown[]; px: Uint8Array } | null = null;

  const bitmapAlone = (pic: Pic): Uint8Array | null => {
    if (aloneFor === pic) return alone;
    const report = pic.report as { bitmap?: unknown } | null;
    if (report && typeof report.bitmap === "string") {
      aloneFor = pic;
      alone = hexBitmap(report.bitmap, pic.w, pic.h);
      return alone;
    }
    if (aloneAsked !== pic) {
      aloneAsked = pic;
      deps.inTurn(() => deps.send("bitmap_only")).then(
        ({ json, bytes }) => {
          if (aloneAsked !== pic) return;
          aloneFor = pic;
          alone = json.w === pic.w && json.h === pic.h && bytes.length >= pic.w * pic.h ? bytes.slice(0, pic.w * pic.h) : null;
          deps.redraw();
        },
        // The picture shows with its sprites.
        () => undefined,
      );
    }
    return null;
  };

  const request = (pic: Pic) => {
    timer = null;
    waiting = null;
    latest = pic;
    resolved.set({ busy: true, error: null });
    const asked = pic.shown.slice();
    deps.inTurn(() => deps.send("resolve_preview", { sprites: true })).then(
      ({ json, bytes }) => {
        if (latest !== pic) return;
        const px = bytes.length === pic.w * pic.h ? bytes.slice() : null;
        resolved.set({ pic, asked, px, info: json, busy: false, error: null });
        merged = null;
        deps.redraw();
      },
      (error: unknown) => {
        if (latest !== pic) return;
        resolved.set({ busy: false, error: error instanceof Error ? error.message : String(error) });
        deps.redraw();
      },
    );
  };

  const ask = (pic: Pic) => {
    if (pic === latest || pic === waiting) return;
    if (timer !== null) cancel(timer);
    waiting = pic;
    timer = later(() => request(pic), PREVIEW_WAIT_MS);
  };

  const resolvedPixels = (pic: Pic, version: number): Uint8Array | null => {
    const p = resolved.get();
    if (!p.pic || !p.px || !p.asked || p.pic.w !== pic.w || p.pic.h !== pic.h || p.asked.length !== pic.shown.length) return null;
    const key = [pic, p.px, version];
    if (merged && merged.key.every((v, i) => v === key[i])) return merged.px;
    merged = { key, px: mergePreview(p.px, p.asked, pic.shown) };
    return merged.px;
  };

  const ownSprites = () => {
    const p = resolved.get();
    return p.px && p.info && (p.info.placed?.length ?? 0) > 0 ? p.info.sprites ?? null : null;
  };

  const clear = () => {
    if (timer !== null) cancel(timer);
    timer = null;
    waiting = null;
    latest = null;
    merged = null;
    resolved.set({ ...EMPTY });
  };

  let on = false;
  const setOn = (next: boolean) => {
    on = next;
    if (!on) clear();
  };
  return { resolved, bitmapAlone, ask, resolvedPixels, ownSprites, clear, isOn: () => on, setOn };
}

/** What the two toggles and Resolve reach. */
export interface PreviewActionDeps {
  tools: Pick<ToolStateStore, "get" | "setOptions">;
  views: Pick<ViewOptions, "get" | "set">;
  toasts: Pick<Toasts, "toast">;
  ctx: { previews?: SpritePreviews; canvas?: { redraw(): void } };
}

/** Q: shows or hides the sprites. */
export function toggleSprites(deps: { tools: Pick<ToolStateStore, "setOptions">; previewOn: boolean; say(text: string): void; redraw(): void }, on: boolean): void {
  deps.tools.setOptions({ spritesHidden: !on });
  deps.redraw();
  const when = deps.previewOn ? ", once the preview of resolved clashes is off (P)" : "";
  deps.say(on ? "Sprites on." : `Sprites off: the bitmap alone${when} (Q shows them again).`);
}

/** P: the resolved-clashes preview on or off; turning it off forgets everything it kept. */
export function toggleResolvedPreview(deps: PreviewActionDeps, on: boolean, silent = false): void {
  deps.views.set({ resolved: on });
  deps.ctx.previews?.setOn(on);
  if (!silent) deps.toasts.toast(on ? "Preview: the picture as resolving its clashes would make it (P again: as it is)." : "Preview off.");
  deps.ctx.canvas?.redraw();
}

/** Resolve: sprites and recolouring on the bitmap-with-sprites formats, recolouring elsewhere; a preview that was on goes off. */
export async function resolveClashes(
  deps: PreviewActionDeps & {
    store: Pick<InterfaceStore, "apply" | "placePendingPieces" | "get" | "clearMessageAtNextChange">;
    reports?: Pick<StrokeReports, "answerKeepQuestion">;
  },
  sprites: boolean,
): Promise<void> {
  // A stroke still asking whether to keep what fits is answered so first.
  await deps.reports?.answerKeepQuestion("keep");
  await deps.store.placePendingPieces();
  const before = deps.store.get().message;
  const done = sprites ? await deps.store.apply("resolve", { sprites: true }) : await deps.store.apply("recolor_clashes");
  if (!done) return;
  // What it did is said until the picture changes again.
  if (deps.store.get().message !== before) deps.store.clearMessageAtNextChange();
  if (deps.views.get().resolved) toggleResolvedPreview(deps, false, true);
}
