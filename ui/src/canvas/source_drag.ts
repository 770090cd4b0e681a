// Moving and scaling the source under the format's screen from the source view: each change is a
// settings edit of the free placement, and one drag or one run of the wheel is one undo step.

import type { InterfaceStore } from "../client/interface_store";
import type { Settings } from "../engine/settings";
import {
  currentPlace,
  framingOf,
  movePlace,
  placesDiffer,
  resizePlace,
  scalePlace,
  snapBackMode,
  snapTargets,
  wheelFactor,
  type Framing,
  type Handle,
  type Place,
} from "./placement";

export const MOVE_LABEL = "Move the source";
export const STRETCH_LABEL = "Free placement";
export const SCALE_LABEL = "Scale";
/** Wheel edits closer together than this are one undo step, and the view keeps its box meanwhile. */
export const WHEEL_MERGE_MS = 800;
const DRAG_FROM = 3;
const SNAP_CSS = 6;

/** The screen's rectangle on the canvas, in CSS pixels: left, top, width, height. */
export type ScreenOnCanvas = [number, number, number, number];

type Store = Pick<InterfaceStore, "get" | "updateSettings">;

interface Drag {
  id: number;
  start: [number, number];
  from: Place;
  settingsPlace: Place | null;
  framing: Framing;
  rect: ScreenOnCanvas;
  moved: boolean;
  sent: Place | null;
  last: [number, number];
  handle: Handle;
  shift: boolean;
  /** The lines the last placement snapped to, in screen fractions. */
  snapped: { x: number | null; y: number | null };
}

export interface SourcePlacer {
  /** Starts a drag at a client position over the given screen rectangle: a move, or a handle's stretch. */
  press(id: number, at: [number, number], rect: ScreenOnCanvas, handle?: Handle): void;
  /** Follows the pointer; Alt turns snapping off, Shift keeps a stretch's shape. Gives whether the move was the drag's. */
  move(id: number, at: [number, number] | null, alt: boolean, shift?: boolean): boolean;
  /** Works the drag out again at its last position, as when Shift or Alt changes. */
  refresh(alt: boolean, shift?: boolean): void;
  /** The running drag's handle and the lines it snapped to, or null. */
  dragged(): { handle: Handle; snapped: { x: number | null; y: number | null }; framing: Framing } | null;
  release(id: number): boolean;
  /** Puts the placement of the press back and ends the drag. */
  cancel(): boolean;
  running(): boolean;
  /** Scales the placement about a point (CSS pixels on the canvas) by the wheel's delta. */
  wheel(deltaY: number, lines: boolean, at: [number, number], rect: ScreenOnCanvas, now: number): void;
  /** The time of the last wheel edit. */
  lastWheel(): number;
}

function placeNow(store: Store): { place: Place; framing: Framing; settingsPlace: Place | null } | null {
  const s = store.get();
  const settings = s.doc?.settings;
  if (!s.pic || !settings) return null;
  const framing = framingOf(s.pic, settings.frame.mode);
  const own = settings.frame.place;
  return { place: currentPlace(own, framing), framing, settingsPlace: own ? ([...own] as Place) : null };
}

export function createSourcePlacer(store: Store): SourcePlacer {
  let drag: Drag | null = null;
  let wheelAt = -Infinity;

  const labelOf = (d: Drag) => (d.handle === "move" ? MOVE_LABEL : STRETCH_LABEL);
  const send = (edit: (s: Settings) => void, merge: boolean, settle = false, label = MOVE_LABEL) =>
    store.updateSettings(edit, label, merge, settle);

  const follow = (d: Drag, alt: boolean) => {
    const [w, h] = [Math.max(1e-9, d.rect[2]), Math.max(1e-9, d.rect[3])];
    const delta: [number, number] = [(d.last[0] - d.start[0]) / w, (d.last[1] - d.start[1]) / h];
    const rules = {
      targets: alt ? null : snapTargets(d.framing),
      tolerance: [SNAP_CSS / w, SNAP_CSS / h] as [number, number],
      // Alt follows the pointer exactly; the least size stays one picture pixel.
      grid: [1 / Math.max(1, d.framing.screen[0]), 1 / Math.max(1, d.framing.screen[1])] as [number, number],
    };
    const { place, snapped } = d.handle === "move" ? movePlace(d.from, delta, rules) : resizePlace(d.from, d.handle, delta, d.shift, rules, [w, h]);
    d.snapped = snapped;
    if (d.sent ? !placesDiffer(place, d.sent, d.framing.screen) : !placesDiffer(place, d.from, d.framing.screen)) return;
    const merge = d.sent !== null;
    d.sent = place;
    send((s) => void (s.frame.place = [...place]), merge, false, labelOf(d));
  };

  return {
    press(id, at, rect, handle = "move") {
      const now = placeNow(store);
      if (!now) return;
      drag = {
        id, start: at, from: now.place, settingsPlace: now.settingsPlace, framing: now.framing, rect, moved: false, sent: null, last: at,
        handle, shift: false, snapped: { x: null, y: null },
      };
    },
    move(id, at, alt, shift = false) {
      const d = drag;
      if (!d || id !== d.id) return false;
      if (at) d.last = at;
      d.shift = shift;
      if (!d.moved && Math.hypot(d.last[0] - d.start[0], d.last[1] - d.start[1]) < DRAG_FROM) return true;
      d.moved = true;
      follow(d, alt);
      return true;
    },
    refresh(alt, shift) {
      if (!drag?.moved) return;
      if (shift !== undefined) drag.shift = shift;
      follow(drag, alt);
    },
    dragged: () => (drag ? { handle: drag.handle, snapped: drag.snapped, framing: drag.framing } : null),
    release(id) {
      const d = drag;
      if (!d || id !== d.id) return false;
      drag = null;
      if (!d.sent) return true;
      const mode = snapBackMode(d.sent, d.framing);
      if (mode) {
        send((s) => {
          s.frame.mode = mode;
          s.frame.place = null;
          s.frame.zoom = 1;
          s.frame.pan = [0.5, 0.5];
        }, true, true, labelOf(d));
      } else if (!placesDiffer(d.sent, d.from, d.framing.screen)) {
        send(() => undefined, true, true, labelOf(d));
      }
      return true;
    },
    cancel() {
      const d = drag;
      if (!d) return false;
      drag = null;
      if (d.sent) send((s) => void (s.frame.place = d.settingsPlace ? [...d.settingsPlace] : null), true, true, labelOf(d));
      return true;
    },
    running: () => drag !== null,
    wheel(deltaY, lines, at, rect, now) {
      const current = placeNow(store);
      if (!current || deltaY === 0 || !(rect[2] > 0) || !(rect[3] > 0)) return;
      const anchor: [number, number] = [(at[0] - rect[0]) / rect[2], (at[1] - rect[1]) / rect[3]];
      const place = scalePlace(current.place, anchor, wheelFactor(deltaY, lines));
      const merge = now - wheelAt < WHEEL_MERGE_MS;
      wheelAt = now;
      send((s) => void (s.frame.place = [...place]), merge, false, SCALE_LABEL);
    },
    lastWheel: () => wheelAt,
  };
}
