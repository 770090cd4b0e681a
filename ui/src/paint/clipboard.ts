// Copy, Cut and Paste: the interface's own clipboard of colour indices in their pixel shape, each
// copy also written to the system clipboard as a PNG; a paste floats with the Move tool, the own
// copy at its size on the screen, any other picture fitted to the format's pixels and mapped (or
// dithered) to the allowed colours, dithered again by the engine as the piece moves.

import type { InterfaceStore } from "../client/interface_store";
import type { SendCommand } from "../client/command";
import type { Rgb } from "../engine/settings";
import type { PatternGridStore } from "../patterns/pattern_grid";
import { areaBox } from "./fill_area";
import { cellRule } from "./cell_rules";
import { clearValueNow, paintSelection, SELECT_FIRST } from "./edit_actions";
import type { FloatingPieces } from "./floating_piece";
import { pasteRefusal, pictureSize } from "./picture_header";
import { ditherPhase, fitNote, fitPaste, isClip, mapToPalette, piecePixelsRgba, recognizeCopy, type Clip, type RememberedCopy } from "./paste_picture";
import { createDitherQueue, ditherRequest, gridPixel, pieceCellRule, type EngineDitherScene, type QueueTimers } from "./piece_dither/engine_dither";
import { methodKind, methodLabel } from "./piece_dither/methods";
import { reshapePiece } from "./piece_transforms";
import type { StrokeReports } from "./stroke_report";
import type { ToolStateStore } from "./tool_state";

export const NOTHING_TO_PASTE = "Nothing to paste: copy a selection, or a picture in another program.";

export interface Decoded {
  rgba: Uint8Array;
  w: number;
  h: number;
}

/** What the page does with pictures and the system clipboard (the browser's own, in the page). */
export interface PictureIO {
  /** A picture file decoded to RGBA, at its own size or resampled smoothly to w × h. */
  decode(bytes: Uint8Array, type: string, size?: { w: number; h: number }): Promise<Decoded>;
  encodePng(picture: Decoded): Promise<Blob>;
  /** Writes one "image/png" item; may fail. */
  write(png: Blob): Promise<void>;
  /** The first clipboard item with an "image/" type, or null; may fail. */
  read(): Promise<Blob | null>;
}

export interface ClipboardDeps {
  store: InterfaceStore;
  tools: ToolStateStore;
  reports: StrokeReports;
  pieces: FloatingPieces;
  grid: PatternGridStore;
  send: SendCommand;
  io: PictureIO;
  /** The pixel under the pointer over the picture, or null; the view's middle pixel. */
  hover(): [number, number] | null;
  centre(): [number, number];
  timers: QueueTimers;
}

/** A picture file as the clipboard hands it over. */
export interface PictureFile {
  type: string;
  arrayBuffer(): Promise<ArrayBuffer>;
}

/** The paste dither state: the piece pasted last from a picture, and where it was dithered for. */
interface PasteDither {
  pix: Uint8Array;
  rgba: Uint8Array;
  w: number;
  h: number;
  where: string | null;
  exact: Map<string, Uint8Array>;
}

export type Clipboard = ReturnType<typeof createClipboard>;

export function createClipboard(deps: ClipboardDeps) {
  const { store, tools, pieces, io } = deps;
  let last: RememberedCopy | null = null;
  let paste: PasteDither | null = null;
  const queue = createDitherQueue(async (request) => (await deps.send("dither_piece", request.args, request.body)).bytes, deps.timers);

  const palette = (): readonly Rgb[] => store.get().pic?.palette ?? store.get().init?.palettes[0]?.rgb ?? [];
  const allowed = () => store.get().doc?.settings.allowed ?? null;
  const colors = () => ({ palette: palette(), allowed: allowed() });

  // Copy and Cut.

  async function copyPiece(cut: boolean): Promise<void> {
    const { pic } = store.get();
    if (!pic) return;
    const float = tools.get().sel.float;
    const mask = tools.get().sel.mask;
    const box = !float && mask && mask.length === pic.w * pic.h ? areaBox(mask, pic.w) : null;
    let piece: Clip["pix"] | null = null;
    let w = 0;
    let h = 0;
    if (float) {
      ({ w, h } = float);
      piece = float.pix.slice();
    } else if (box) {
      const [x0, y0, x1, y1] = box;
      w = x1 - x0 + 1;
      h = y1 - y0 + 1;
      piece = new Uint8Array(w * h).fill(255);
      for (let j = 0; j < h; j++) {
        for (let i = 0; i < w; i++) {
          const at = (y0 + j) * pic.w + x0 + i;
          if (mask![at]) piece[j * w + i] = pic.shown[at]! & 15;
        }
      }
    }
    if (!piece) {
      store.say(SELECT_FIRST, "error");
      return;
    }
    tools.setOptions({ clip: { w, h, pix: piece, px: [pic.px[0], pic.px[1]] } });
    const rgba = piecePixelsRgba(piece, palette());
    last = { rgba, w, h, px: [pic.px[0], pic.px[1]] };
    // The system clipboard is a courtesy: the interface's own copy serves when it fails.
    void io.encodePng({ rgba, w, h }).then((png) => io.write(png)).catch(() => undefined);
    if (cut) {
      if (float) await pieces.clearPiece("Cut");
      else {
        const value = clearValueNow({ store, tools })!;
        await paintSelection({ store, tools, reports: deps.reports }, "Cut", (_x, y) => value(y));
      }
    }
    store.say(`${cut ? "Cut" : "Copied"} ${w} × ${h}`);
  }

  // Pasting.

  /** Floats the pixels with the Move tool, centred on the pointer (else the view) and kept inside where they fit. */
  async function floatAtPointer(w: number, h: number, pix: Uint8Array, pasted: PasteDither | null = null): Promise<void> {
    if (pieces.floating()) await pieces.placePiece(false);
    tools.setTool("move");
    const pic = store.get().pic!;
    const [cx, cy] = deps.hover() ?? deps.centre();
    let x = Math.round(cx + 0.5 - w / 2);
    let y = Math.round(cy + 0.5 - h / 2);
    if (w <= pic.w) x = Math.min(pic.w - w, Math.max(0, x));
    if (h <= pic.h) y = Math.min(pic.h - h, Math.max(0, y));
    queue.drop();
    paste = pasted;
    pieces.floatPaste({ w, h, pix, x, y });
  }

  /** Pastes the interface's clipboard; gives whether anything floats. */
  async function pasteClip(clip: Clip | null = tools.get().clip, own = false): Promise<boolean> {
    const pic = store.get().pic;
    if (!pic) return false;
    if (!clip) {
      store.say(NOTHING_TO_PASTE, "error");
      return false;
    }
    const same = clip.px[0] === pic.px[0] && clip.px[1] === pic.px[1];
    const piece = same ? { w: clip.w, h: clip.h, pix: clip.pix.slice() } : reshapePiece(clip, clip.px, pic.px);
    await floatAtPointer(piece.w, piece.h, piece.pix);
    if (!same) {
      store.say(`Pasted as ${piece.w} × ${piece.h} (copied as ${clip.w} × ${clip.h} in another pixel shape), at the same size on the screen. Enter places it.`);
    } else if (own) store.say(`Pasted ${piece.w} × ${piece.h}`);
    return true;
  }

  async function decodeChecked(file: PictureFile): Promise<{ bytes: Uint8Array; picture: Decoded } | null> {
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const size = pictureSize(bytes);
      if (typeof size === "string") {
        store.say(pasteRefusal(size), "error");
        return null;
      }
      return { bytes, picture: await io.decode(bytes, file.type) };
    } catch {
      store.say(pasteRefusal("the browser couldn't read it."), "error");
      return null;
    }
  }

  async function pastePicture(file: PictureFile): Promise<void> {
    const pic = store.get().pic;
    if (!pic) return;
    const read = await decodeChecked(file);
    if (!read) return;
    const { picture } = read;
    const clip = tools.get().clip;
    if (isClip(clip, picture.w, picture.h, mapToPalette(picture.rgba, picture.w, picture.h, colors()))) {
      await pasteClip(clip, true);
      return;
    }
    const fit = fitPaste(picture.w, picture.h, pic.px, pic.w, pic.h);
    let fitted = picture;
    if (fit.w !== picture.w || fit.h !== picture.h) {
      try {
        fitted = await io.decode(read.bytes, file.type, { w: fit.w, h: fit.h });
      } catch {
        store.say(pasteRefusal("the browser couldn't read it."), "error");
        return;
      }
    }
    const pix = mapToPalette(fitted.rgba, fitted.w, fitted.h, colors());
    // The paste's dither follows from the float's first position.
    await floatAtPointer(fitted.w, fitted.h, pix, { pix, rgba: fitted.rgba, w: fitted.w, h: fitted.h, where: null, exact: new Map() });
    const method = tools.get().pasteDither;
    const how = method === "nearest" ? "became the nearest allowed" : `dithered into the allowed (${methodLabel(method)})`;
    store.say(`Pasted a ${picture.w} × ${picture.h} picture${fitNote(fit)}: its colors ${how} (Dither, in the options bar, changes it). Enter places it.`);
  }

  /** The first picture on the system clipboard, else the interface's own clipboard. */
  async function pasteFromSystem(): Promise<void> {
    let found: Blob | null = null;
    try {
      found = await io.read();
    } catch {
      found = null;
    }
    if (found) await pastePicture(found);
    else await pasteClip();
  }

  /** The page's paste event: its first picture file, else the interface's clipboard. */
  async function pasteData(data: DataTransfer | null): Promise<void> {
    const file = [...(data?.items ?? [])].find((item) => item.kind === "file" && item.type.startsWith("image/"))?.getAsFile();
    if (file) await pastePicture(file);
    else await pasteClip();
  }

  /** The pixel shape of a picture when it is the interface's own copy, else null. */
  async function recognizeOwnCopy(file: PictureFile): Promise<[number, number] | null> {
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (typeof pictureSize(bytes) === "string") return null;
      const { rgba, w, h } = await io.decode(bytes, file.type);
      return recognizeCopy(rgba, w, h, last, tools.get().clip, () => mapToPalette(rgba, w, h, colors()));
    } catch {
      return null;
    }
  }

  // The pasted picture's dither, after every paste and move.

  function scene(): EngineDitherScene | null {
    const { pic, doc } = store.get();
    if (!pic || !doc) return null;
    const rule = cellRule(pic, doc.settings, store.formatInfo(doc.settings.format));
    return {
      pic, rule, mode: tools.get().cellMode, grid: deps.grid.get(), palette: palette(), allowed: allowed(),
      strength: doc.settings.dither.strength, spread: doc.settings.dither.spread ?? null,
    };
  }

  /** Floats new pixels for the paste, the piece where it is. */
  function show(pix: Uint8Array): void {
    const piece = tools.get().sel.float;
    if (!paste || !piece) return;
    paste.pix = pix;
    tools.setSel({ float: { ...piece, pix } });
  }

  /** Dithers the pasted picture for where it floats now: on the client when the phase changed, and asks the engine. */
  function refresh(force = false): void {
    const piece = tools.get().sel.float;
    const s = scene();
    if (!paste || !piece || piece.pix !== paste.pix || !s) return;
    const { pasteDither: method, pasteAmount: amount, pasteSimplify: simplify } = tools.get();
    const kind = methodKind(method);
    const at = { rgba: paste.rgba, w: paste.w, h: paste.h, x: piece.x, y: piece.y };
    const cells = pieceCellRule(s, at) !== null;
    const phase = ditherPhase(method, s.grid, piece.x, piece.y);
    const changed = force || phase !== paste.where;
    paste.where = phase;
    const key = [method, amount, simplify, phase, s.spread, s.grid.gx, s.grid.tie, ...s.pic.px, s.allowed, s.palette.flat()].join("|");
    if (changed) {
      const kept = kind === "hand" && !cells ? paste.exact.get(key) : undefined;
      if (kept) {
        show(kept);
        return;
      }
      if (kind !== "nearest" || force) {
        const dither = { method, amount, spread: s.spread ?? 0.15, x: piece.x, y: piece.y, grid: s.grid, px: gridPixel(s) };
        show(mapToPalette(paste.rgba, paste.w, paste.h, colors(), dither));
      }
    }
    if (!cells && !(changed && (kind === "diffusion" || kind === "hand"))) return;
    const request = ditherRequest(s, at, { method, amount, simplify });
    const asked = paste.pix;
    const [x, y] = [piece.x, piece.y];
    queue.ask(request, (pix) => {
      const now = tools.get().sel.float;
      if (!paste || !now || now.pix !== asked || paste.pix !== asked) return;
      if (cells && (now.x !== x || now.y !== y)) return;
      if (kind === "hand") paste.exact.set(key, pix);
      show(pix);
    });
  }

  const stop = tools.subscribe((t, before) => {
    const piece = t.sel.float;
    if (paste && piece !== before.sel.float && (!piece || piece.pix !== paste.pix)) {
      // Placed, put back, transformed or replaced: the paste is a picture no longer.
      paste = null;
      queue.drop();
      return;
    }
    const choice = t.pasteDither !== before.pasteDither || t.pasteAmount !== before.pasteAmount || t.pasteSimplify !== before.pasteSimplify;
    // After the change has reached every listener: the dither floats new pixels of its own.
    if (paste && piece && (choice || piece.x !== before.sel.float?.x || piece.y !== before.sel.float?.y)) queueMicrotask(() => refresh(choice));
  });

  return {
    copyPiece,
    pasteClip: () => pasteClip(),
    pastePicture,
    pasteFromSystem,
    pasteData,
    recognizeOwnCopy,
    /** Whether the floating piece is a picture pasted from outside, which the paste dither changes. */
    pastedPicture: () => paste !== null && tools.get().sel.float?.pix === paste.pix,
    dispose: () => {
      stop();
      queue.drop();
    },
  };
}
