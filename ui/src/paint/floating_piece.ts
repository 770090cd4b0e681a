// The floating piece: selected pixels lifted off the picture (or a copy of them, or something
// pasted) that hover over it until placed. While it floats it moves, flips, turns, scales and takes
// an outline or a shadow, each a step of its own history; placing it clears its old place and
// paints it through the cell limits as one paint request. It is a pending piece of the store, so
// whatever reads the picture as a whole places it first.

import { areaBox } from "./fill_area";
import type { InterfaceStore } from "../client/interface_store";
import { aspectFactor } from "../canvas/geometry";
import { LINE_BACKGROUND_FLAG, NO_EDIT, PICTURE_BACKGROUND_FLAG } from "../engine/document";
import type { Settings } from "../engine/settings";
import type { Pic } from "../client/picture";
import { CellLimitModel } from "./cell_limit_model";
import { lineValues } from "./cell_rules";
import { clearValueNow, SELECT_FIRST } from "./edit_actions";
import { hasClearPixel, outlinePiece, shadowPiece, type PieceEffect } from "./piece_effects";
import {
  flipState,
  halfSize,
  producePiece,
  rotateState,
  samePixels,
  scaleState,
  sizeRefusal,
  stateFor,
  turnQuarter,
  withEffect,
  type TransformState,
} from "./piece_transform_state";
import type { FloatingPiece, PieceBox, PlacedPiece } from "./piece";

export type { FloatingPiece } from "./piece";
import { CLEAR } from "./piece_transforms";
import type { StrokeReports } from "./stroke_report";
import type { ToolStateStore } from "./tool_state";
import { readTransformPrefs } from "./transform_prefs";


interface HistoryStep {
  label: string;
  before: FloatingPiece;
  xf: TransformState | null;
  after: FloatingPiece;
  xfAfter: TransformState;
}

export interface PieceSummary {
  angle: number;
  w: number;
  h: number;
  srcW: number;
  srcH: number;
  /** The turned body's box in picture coordinates. */
  body: PieceBox;
  cx: number;
  cy: number;
  method: string | null;
}

export interface FloatingDeps {
  store: InterfaceStore;
  tools: ToolStateStore;
  reports: StrokeReports;
  /** A warning the user should see (a toast). */
  warn(text: string): void;
}

export const PASTE_DROPPED = "The picture changed size or format: the pasted piece was dropped.";
export const PIECE_WENT_BACK = "The picture changed size or format: the floating piece went back where it came from.";
const NO_SHADOW_OFFSET = "The shadow has no offset (Shadow ▾ sets it).";

/** The see-through colour of floating pieces now: −1 none. */
export function seeThroughColor(transparent: number, secondary: number): number {
  return transparent === -2 ? secondary & 15 : transparent;
}

/** The backgrounds a tied value takes: the picture's, or each line's own where lines set one. */
function backgroundsOf(pic: Pic, settings: Settings) {
  const picture = (pic.bg ?? settings.cells.bg ?? 0) & 15;
  const lines = lineValues(settings, "bg", pic.h);
  return (flags: number, y: number) => (flags & LINE_BACKGROUND_FLAG ? (lines[y] ?? picture) & 15 : picture);
}

/** A tied edit value with its colour taken afresh from the background of the line it is on. */
function retied(value: number, y: number, background: (flags: number, y: number) => number): number {
  if (value === NO_EDIT) return value;
  const flags = value & (LINE_BACKGROUND_FLAG | PICTURE_BACKGROUND_FLAG);
  return flags ? flags | background(flags, y) : value;
}

/**
 * Visits each pixel of the piece that would paint (inside the picture, neither transparent nor the
 * see-through colour) with its picture index, its line and its index in the piece.
 */
function eachPainted(piece: PlacedPiece, w: number, h: number, clear: number, visit: (at: number, y: number, k: number) => void): void {
  for (let j = 0; j < piece.h; j++) {
    const y = piece.y + j;
    if (y < 0 || y >= h) continue;
    for (let i = 0; i < piece.w; i++) {
      const x = piece.x + i;
      const k = j * piece.w + i;
      const v = piece.pix[k]!;
      if (x >= 0 && x < w && v !== CLEAR && v !== clear) visit(y * w + x, y, k);
    }
  }
}

/** The mask of the piece's pixels that would paint. */
export function piecePixels(piece: PlacedPiece, w: number, h: number, clear: number): Uint8Array {
  const mask = new Uint8Array(w * h);
  eachPainted(piece, w, h, clear, (at) => (mask[at] = 1));
  return mask;
}

/** What the piece's pixel k paints on line y: its colour, or a tied value of the background there. */
function paintedValue(piece: FloatingPiece, k: number, y: number, background: (flags: number, y: number) => number, tied: (flags: number, colour: number) => number): number {
  const flags = piece.bg && piece.bg.pix === piece.pix ? (piece.bg.kinds[k] ?? 0) : 0;
  return flags ? tied(flags, background(flags, y)) : piece.pix[k]!;
}

function boundsOf(mask: Uint8Array, w: number): PieceBox | null {
  const box = areaBox(mask, w);
  return box && { x: box[0], y: box[1], w: box[2] - box[0] + 1, h: box[3] - box[1] + 1 };
}

export type FloatingPieces = ReturnType<typeof createFloatingPieces>;

export function createFloatingPieces(deps: FloatingDeps) {
  const { store, tools, reports } = deps;
  let xf: TransformState | null = null;
  let undoList: HistoryStep[] = [];
  let redoList: HistoryStep[] = [];
  /** A piece put back by Undo, which Redo brings back while nothing else changed. */
  let aside: { piece: FloatingPiece; xf: TransformState | null; selVersion: number; made: number; steps: number } | null = null;
  let dragging = false;

  const current = (): FloatingPiece | null => tools.get().sel.float;
  const seeThrough = () => seeThroughColor(tools.get().transparent, store.get().secondary);
  const context = () => {
    const { pic, doc } = store.get();
    return pic && doc ? { pic, doc, settings: doc.settings, info: store.formatInfo(doc.settings.format) } : null;
  };

  function float(piece: FloatingPiece | null, mask?: Uint8Array | null): void {
    tools.setSel(mask === undefined ? { float: piece } : { float: piece, mask });
  }

  /** A new piece floats: the old transforms and history go with the old piece. */
  function floatNew(piece: FloatingPiece): void {
    xf = null;
    undoList = [];
    redoList = [];
    aside = null;
    float(piece, null);
  }

  // Lifting.

  function liftSelection(duplicate = false): boolean {
    const c = context();
    if (!c) return false;
    if (current()) return true;
    const { pic } = c;
    const mask = tools.get().sel.mask;
    const box = mask && mask.length === pic.w * pic.h ? boundsOf(mask, pic.w) : null;
    if (!mask || !box) {
      store.say(SELECT_FIRST, "error");
      return false;
    }
    const pix = new Uint8Array(box.w * box.h).fill(CLEAR);
    const kinds = new Uint8Array(box.w * box.h);
    let tied = false;
    for (let j = 0; j < box.h; j++) {
      for (let i = 0; i < box.w; i++) {
        const at = (box.y + j) * pic.w + box.x + i;
        if (!mask[at]) continue;
        pix[j * box.w + i] = pic.shown[at]! & 15;
        const flags = pic.layer[at] !== NO_EDIT ? (pic.bgmark?.[at] ?? 0) : 0;
        if (flags) {
          kinds[j * box.w + i] = flags;
          tied = true;
        }
      }
    }
    let from: number[] | null = null;
    const hole: number[] = [];
    if (!duplicate) {
      const holeAt = clearValueNow({ store, tools })!;
      const model = new CellLimitModel(c, { mode: tools.get().cellMode, mask: null });
      from = [];
      let stay = 0;
      for (let y = box.y; y < box.y + box.h; y++) {
        for (let x = box.x; x < box.x + box.w; x++) {
          if (!mask[y * pic.w + x]) continue;
          const value = holeAt(y);
          if (model.set(x, y, value)) {
            from.push(y * pic.w + x);
            hole.push(value);
          } else {
            // Its cell can't lose it: it stays in the picture, out of the piece.
            pix[(y - box.y) * box.w + (x - box.x)] = CLEAR;
            stay++;
          }
        }
      }
      if (stay > 0) deps.warn(`${stay} pixel${stay === 1 ? "" : "s"} couldn't be cleared (cell limits) and stay where they are.`);
    }
    floatNew({
      ...box,
      pix,
      from,
      hole,
      mask0: mask,
      label: duplicate ? "Duplicate" : "Move",
      bg: tied ? { pix, kinds } : null,
    });
    return true;
  }

  /** Floats pasted pixels: a piece that clears nothing when placed, dropped when the picture changes shape. */
  function floatPaste(piece: PlacedPiece): void {
    floatNew({ ...piece, from: null, hole: [], mask0: tools.get().sel.mask, label: "Paste", bg: null });
  }

  // Placing, putting back, clearing.

  function modelFor(): CellLimitModel | null {
    const c = context();
    return c ? new CellLimitModel(c, { mode: tools.get().cellMode, mask: null }) : null;
  }

  function paintHoles(model: CellLimitModel, piece: FloatingPiece): void {
    if (!piece.from) return;
    const c = context()!;
    const background = backgroundsOf(c.pic, c.doc.settings);
    const fallback = clearValueNow({ store, tools })!;
    const w = c.pic.w;
    piece.from.forEach((i, k) => {
      const y = Math.floor(i / w);
      model.set(i % w, y, retied(piece.hole[k] ?? fallback(y), y, background));
    });
  }

  /** Offers the piece's pixels; gives the mask of those offered. */
  function paintPieceInto(model: CellLimitModel, piece: FloatingPiece): Uint8Array {
    const { pic, doc } = context()!;
    const background = backgroundsOf(pic, doc.settings);
    const painted = new Uint8Array(pic.w * pic.h);
    eachPainted(piece, pic.w, pic.h, seeThrough(), (at, y, k) => {
      painted[at] = 1;
      model.set(at % pic.w, y, paintedValue(piece, k, y, background, (flags, colour) => flags | colour));
    });
    return painted;
  }

  async function placePiece(stamp = false): Promise<void> {
    const piece = current();
    const model = modelFor();
    if (!piece || !model) return;
    paintHoles(model, piece);
    const painted = paintPieceInto(model, piece);
    undoList = [];
    redoList = [];
    if (stamp) {
      // Later stamps and the placing don't clear the old place again.
      float({ ...piece, from: null, hole: [], label: "Paste" });
    } else {
      xf = null;
      float(null, painted.some((v) => v !== 0) ? painted : null);
    }
    await reports.commit(model, stamp ? "Stamp" : piece.label, true);
  }

  function putBack(): boolean {
    const piece = current();
    if (!piece) return false;
    xf = null;
    undoList = [];
    redoList = [];
    float(null, piece.mask0);
    return true;
  }

  async function clearPiece(label: string): Promise<void> {
    const piece = current();
    if (!piece) return;
    const model = piece.from ? modelFor() : null;
    xf = null;
    undoList = [];
    redoList = [];
    float(null, null);
    if (!model) return;
    paintHoles(model, piece);
    await reports.commit(model, label, true);
  }

  function movePiece(x: number, y: number): void {
    const piece = current();
    if (piece && (piece.x !== x || piece.y !== y)) float({ ...piece, x, y });
  }

  // The piece as the edit it would make, for the canvas.

  let viewKey: unknown[] = [];
  let view: Map<number, number> | null = null;

  function shownEdit(): Map<number, number> | null {
    const piece = current();
    const { pic, doc, secondary } = store.get();
    const t = tools.get();
    const key = [piece, pic, doc?.settings, t.clearTo, t.transparent, secondary];
    if (key.every((v, i) => v === viewKey[i])) return view;
    viewKey = key;
    view = null;
    if (!piece || !pic || !doc) return view;
    const background = backgroundsOf(pic, doc.settings);
    const out = new Map<number, number>();
    const colour = (value: number) => (value === NO_EDIT ? NO_EDIT : value & 15);
    piece.from?.forEach((i, k) => out.set(i, colour(retied(piece.hole[k] ?? NO_EDIT, Math.floor(i / pic.w), background))));
    eachPainted(piece, pic.w, pic.h, seeThroughColor(t.transparent, secondary), (at, y, k) =>
      out.set(at, paintedValue(piece, k, y, background, (_flags, colour) => colour)),
    );
    view = out;
    return view;
  }

  // Transforms and the piece's own history.

  function produceContext(search: "drag" | "full") {
    const { pic, doc } = store.get();
    return {
      px: pic?.px ?? ([1, 1] as [number, number]),
      aspect: aspectFactor(doc?.settings.frame.aspect),
      prefs: readTransformPrefs(),
      search,
    };
  }

  /** Lifts the selection when nothing floats; gives the piece and its transform state. */
  function pieceAndState(): { piece: FloatingPiece; state: TransformState } | null {
    if (!current() && !liftSelection(false)) return null;
    const piece = current()!;
    const newest = undoList.at(-1);
    if (newest && newest.after.pix !== piece.pix) {
      undoList = [];
      redoList = [];
    }
    xf = stateFor(xf, piece);
    return { piece, state: xf };
  }

  /** One step of the piece's history: the state changed by `change`, produced and floated. */
  function step(label: string, change: (state: TransformState) => TransformState | string, merge = false): boolean {
    const got = pieceAndState();
    if (!got) return false;
    const { piece, state } = got;
    const changed = change(state);
    if (typeof changed === "string") {
      store.say(changed, "error");
      return false;
    }
    if (changed === state) return false;
    const made = producePiece(changed, produceContext(dragging ? "drag" : "full"));
    if (samePixels(made.piece, piece)) {
      xf = state;
      return false;
    }
    const after: FloatingPiece = { ...piece, ...made.piece };
    const newest = undoList.at(-1);
    if (merge && newest && newest.label === label && newest.after.pix === piece.pix) {
      newest.after = after;
      newest.xfAfter = made.state;
    } else {
      undoList.push({ label, before: piece, xf: state, after, xfAfter: made.state });
    }
    redoList = [];
    xf = made.state;
    float(after);
    return true;
  }

  const flip = (horizontal: boolean) => step(horizontal ? "Flip horizontally" : "Flip vertically", (s) => flipState(s, horizontal));
  const turn = () => step("Rotate 90° clockwise", turnQuarter);
  const rotate = (angle: number, merge = false) => step("Rotate", (s) => (rotateState(s, angle).angle === s.angle ? s : rotateState(s, angle)), merge);
  const scale = (w: number, h: number, options: { centre?: [number, number]; blocks?: [number, number] | null; merge?: boolean } = {}) =>
    step("Scale", (s) => {
      const W = Math.max(1, Math.round(w));
      const H = Math.max(1, Math.round(h));
      return sizeRefusal(W, H) ?? scaleState(s, W, H, options);
    }, options.merge);
  const scaleUp = () => {
    const got = pieceAndState();
    return got ? scale(got.state.w * 2, got.state.h * 2) : false;
  };
  const scaleDown = () => {
    const got = pieceAndState();
    if (!got) return false;
    const half = halfSize(got.state);
    return scale(half.w, half.h, { blocks: half.blocks });
  };

  /**
   * Takes the newest step of one list to the other, floating the piece from before it (back) or
   * after it, with its state, both moved by as far as the piece was moved since.
   */
  function travel(from: HistoryStep[], to: HistoryStep[], back: boolean): boolean {
    const piece = current();
    const step = from.at(-1);
    const now = back ? step?.after : step?.before;
    if (!piece || !step || !now || now.pix !== piece.pix) return false;
    from.pop();
    to.push(step);
    const dx = piece.x - now.x;
    const dy = piece.y - now.y;
    const state = back ? step.xf : step.xfAfter;
    const target = back ? step.before : step.after;
    xf = state ? { ...state, cx: state.cx + dx, cy: state.cy + dy, at: [state.at[0] + dx, state.at[1] + dy] } : null;
    float({ ...target, x: target.x + dx, y: target.y + dy });
    return true;
  }

  /** The piece's own history one step back or forth; whether it had one. */
  const undoStep = () => travel(undoList, redoList, true);
  const redoStep = () => travel(redoList, undoList, false);

  /** Takes the newest step back for good (a handle drag called off): nothing to redo. */
  function dropStep(): boolean {
    if (!undoStep()) return false;
    redoList.pop();
    return true;
  }

  /** The piece produced again from its transform state, as a changed choice of method makes it; no step of its own. */
  function rerender(): void {
    const piece = current();
    if (!piece || !xf || xf.pix !== piece.pix) return;
    const made = producePiece(stateFor(xf, piece), produceContext("full"));
    if (samePixels(made.piece, piece)) return;
    const after: FloatingPiece = { ...piece, ...made.piece };
    const newest = undoList.at(-1);
    if (newest && newest.after.pix === piece.pix) {
      newest.after = after;
      newest.xfAfter = made.state;
    }
    xf = made.state;
    float(after);
  }

  const docStamp = () => {
    const doc = store.get().doc;
    return { made: doc?.made ?? 0, steps: doc?.history.length ?? 0 };
  };

  function asideValid(): boolean {
    if (!aside || current()) return false;
    const now = docStamp();
    return aside.selVersion === tools.get().selVersion && aside.made === now.made && aside.steps === now.steps;
  }

  /** Undo while a piece floats: its last transform, else the piece put back and kept aside. */
  function undo(): boolean {
    if (undoStep()) return true;
    const piece = current();
    if (!piece) return false;
    const kept = xf;
    putBack();
    aside = { piece, xf: kept, selVersion: tools.get().selVersion, ...docStamp() };
    return true;
  }

  /** Redo of a transform, or of the piece kept aside; gives whether one was redone. */
  function redo(): boolean {
    if (redoStep()) return true;
    if (!asideValid()) return false;
    const { piece, xf: kept } = aside!;
    aside = null;
    float(piece, null);
    xf = kept;
    return true;
  }

  function undoTitle(): string | null {
    const piece = current();
    if (!piece) return null;
    const last = undoList.at(-1);
    return last && last.after.pix === piece.pix ? `Undo ${last.label}` : "Undo: put the floating piece back";
  }

  function redoTitle(): string | null {
    const piece = current();
    const next = redoList.at(-1);
    if (piece && next && next.before.pix === piece.pix) return `Redo ${next.label}`;
    return asideValid() ? "Redo: the floating piece back" : null;
  }

  // Outline and drop shadow, on the piece or straight on the selection.

  async function effect(kind: "outline" | "shadow"): Promise<void> {
    const name = kind === "outline" ? "outline" : "drop shadow";
    const c = context();
    const piece = current();
    const mask = tools.get().sel.mask;
    if (!c || (!piece && !(mask && mask.length === c.pic.w * c.pic.h))) {
      store.say(SELECT_FIRST, "error");
      return;
    }
    const prefs = readTransformPrefs();
    if (kind === "shadow" && prefs.shadowDx === 0 && prefs.shadowDy === 0) {
      store.say(NO_SHADOW_OFFSET, "error");
      return;
    }
    const secondary = store.get().secondary & 15;
    const clear = seeThrough();
    if (secondary === clear) deps.warn(`The secondary color is the see-through color: the ${name} won't show.`);
    const made: PieceEffect =
      kind === "outline"
        ? { kind, where: prefs.outlineWhere, conn: prefs.outlineConn, color: secondary, clear }
        : { kind, dx: prefs.shadowDx, dy: prefs.shadowDy, color: secondary, clear };
    if (piece) {
      const before = current();
      const applied = step(kind === "outline" ? "Outline" : "Drop shadow", (s) => withEffect(s, made));
      if (!applied && current() === before) store.say(`The ${name} changes nothing here.`);
      else if (applied && kind === "outline" && !hasClearPixel(before!, clear)) store.say(outlineHint(before!));
      return;
    }
    await effectOnSelection(made, name, mask!);
  }

  /** The name of the colour most frequent along the piece's top and bottom rows. */
  function outlineHint(piece: FloatingPiece): string {
    const counts = new Map<number, number>();
    for (const row of [0, piece.h - 1]) {
      for (let i = 0; i < piece.w; i++) {
        const v = piece.pix[row * piece.w + i]!;
        counts.set(v, (counts.get(v) ?? 0) + 1);
      }
    }
    const [colour] = [...counts].reduce((a, b) => (b[1] > a[1] ? b : a));
    const names = store.get().init?.color_names ?? [];
    return `The outline goes around the whole box: set See-through to ${names[colour] ?? String(colour)} (the color around it) to outline only what's on it.`;
  }

  async function effectOnSelection(made: PieceEffect, name: string, mask: Uint8Array): Promise<void> {
    const { pic } = context()!;
    const box = boundsOf(mask, pic.w)!;
    const pix = new Uint8Array(box.w * box.h).fill(CLEAR);
    for (let j = 0; j < box.h; j++) {
      for (let i = 0; i < box.w; i++) {
        const at = (box.y + j) * pic.w + box.x + i;
        if (mask[at]) pix[j * box.w + i] = pic.shown[at]! & 15;
      }
    }
    const source = { w: box.w, h: box.h, pix };
    const done = made.kind === "outline" ? outlinePiece(source, made) : shadowPiece(source, made);
    const model = modelFor()!;
    const grown = new Uint8Array(mask);
    let changed = 0;
    for (let j = 0; j < done.piece.h; j++) {
      for (let i = 0; i < done.piece.w; i++) {
        const x = box.x - done.left + i;
        const y = box.y - done.top + j;
        if (x < 0 || y < 0 || x >= pic.w || y >= pic.h) continue;
        const v = done.piece.pix[j * done.piece.w + i]!;
        const si = i - done.left;
        const sj = j - done.top;
        const was = si >= 0 && sj >= 0 && si < box.w && sj < box.h ? pix[sj * box.w + si]! : CLEAR;
        if (v === CLEAR || v === was) continue;
        model.set(x, y, v);
        grown[y * pic.w + x] = 1;
        changed++;
      }
    }
    if (changed === 0) {
      store.say(`No ${name}: the selection holds nothing but the see-through color, or it is the whole picture.`);
      return;
    }
    tools.setSel({ mask: grown });
    await reports.commit(model, made.kind === "outline" ? "Outline" : "Drop shadow", true);
  }

  function summary(): PieceSummary | null {
    const piece = current();
    if (!piece) return null;
    const state = stateFor(xf, piece);
    return {
      angle: state.angle,
      w: state.w,
      h: state.h,
      srcW: state.src.w,
      srcH: state.src.h,
      body: { x: piece.x + state.body.x, y: piece.y + state.body.y, w: state.body.w, h: state.body.h },
      cx: state.cx,
      cy: state.cy,
      method: state.method,
    };
  }

  // The piece's life beside the picture's.

  function dropAll(): void {
    xf = null;
    undoList = [];
    redoList = [];
    aside = null;
  }

  const stops = [
    store.registerPendingPieces({ holds: () => current() !== null, place: () => placePiece(false) }),
    store.onDocumentReplaced(() => {
      dropAll();
      if (current() || tools.get().sel.mask) float(null, null);
    }),
    store.subscribe((s, previous) => {
      const a = s.pic;
      const b = previous.pic;
      const format = s.doc?.settings.format;
      const changedShape = !!a && !!b && (a.w !== b.w || a.h !== b.h || a.px[0] !== b.px[0] || a.px[1] !== b.px[1]);
      const changedFormat = !!format && !!previous.doc && format !== previous.doc.settings.format;
      if (!changedShape && !changedFormat) return;
      const piece = current();
      if (piece) {
        if (piece.label === "Paste") {
          dropAll();
          float(null, null);
          store.say(PASTE_DROPPED);
        } else {
          putBack();
          store.say(PIECE_WENT_BACK);
        }
      }
      const mask = tools.get().sel.mask;
      if (a && mask && mask.length !== a.w * a.h) tools.setSel({ mask: null });
    }),
  ];

  return {
    floating: () => current() !== null,
    current,
    liftSelection,
    floatPaste,
    placePiece,
    putBack,
    clearPiece,
    movePiece,
    shownEdit,
    flipPiece: flip,
    turnPiece: turn,
    rotatePiece: rotate,
    scalePiece: scale,
    scaleUp,
    scaleDown,
    outline: () => effect("outline"),
    shadow: () => effect("shadow"),
    undo,
    redo,
    dropStep,
    rerender,
    undoTitle,
    redoTitle,
    summary,
    /** While a handle is dragged, rotations search less and steps of one label merge. */
    setDragging(on: boolean): void {
      dragging = on;
    },
    dispose: () => stops.forEach((stop) => stop()),
  };
}
