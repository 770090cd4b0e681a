// Pulling, moving and removing guides with the pointer, and the document's guide list as the
// canvas shows it (the list just sent while its `set_guides` is on its way).

import type { Guide } from "../engine/document";
import type { InterfaceStore } from "../client/interface_store";
import type { Pic } from "../client/picture";
import type { CanvasGeometry } from "./geometry";
import {
  cssPerUnit,
  DRAG_START,
  dropAt,
  GUIDE_THERE,
  MAX_GUIDES,
  menuGuideAt,
  outsideSpan,
  PUT_ONTO,
  spanOf,
  TOO_MANY_GUIDES,
  unitsAt,
  type Axis,
} from "./guides";
import type { ViewOptions } from "./view_options";

type DragPicture = Pick<Pic, "w" | "h" | "px" | "screen" | "frame">;

export interface GuideDrag {
  /** The guide's place in the list, or null for a new one pulled from a ruler. */
  index: number | null;
  axis: Axis;
  at: number;
  /** Pointer less guide, in screen units, so a grabbed guide does not jump. */
  offset: number;
  press: [number, number];
  moved: boolean;
  remove: boolean;
}

/** A drag of the guide `index` (or of a new one) from a press at a canvas point. */
export function startGuideDrag(
  geom: CanvasGeometry,
  pic: DragPicture,
  guides: readonly Guide[],
  index: number | null,
  axis: Axis,
  press: [number, number],
): GuideDrag {
  const q = unitsAt(geom, pic, axis, axis === "x" ? press[0] : press[1]);
  const at = index === null ? q : guides[index]!.at;
  return { index, axis, at, offset: index === null ? 0 : q - at, press, moved: false, remove: index === null };
}

/** Follows the pointer; `overRuler` is whether the point lies over a ruler (format guides on). */
export function moveGuideDrag(drag: GuideDrag, geom: CanvasGeometry, pic: DragPicture, point: [number, number], shift: boolean, overRuler: boolean): void {
  if (!drag.moved && Math.hypot(point[0] - drag.press[0], point[1] - drag.press[1]) < DRAG_START) return;
  drag.moved = true;
  const span = spanOf(pic, drag.axis);
  const q = unitsAt(geom, pic, drag.axis, drag.axis === "x" ? point[0] : point[1]) - drag.offset;
  drag.at = dropAt(span, drag.axis, q, cssPerUnit(geom, pic, drag.axis), shift);
  drag.remove = outsideSpan(span, drag.at) || (drag.index === null && overRuler);
}

export type GuideDrop =
  | { kind: "click" }
  | { kind: "none"; say?: string }
  | { kind: "send"; guides: Guide[]; label: string; say?: string };

/** What releasing the drag does to the list. */
export function endGuideDrag(drag: GuideDrag, guides: readonly Guide[]): GuideDrop {
  if (!drag.moved) return drag.index === null ? { kind: "none" } : { kind: "click" };
  const others = guides.filter((_, i) => i !== drag.index);
  const onAnother = others.some((g) => g.axis === drag.axis && g.at === drag.at);
  if (drag.index === null) {
    if (drag.remove) return { kind: "none" };
    if (onAnother) return { kind: "none", say: GUIDE_THERE };
    return { kind: "send", guides: [...guides, { axis: drag.axis, at: drag.at }], label: "Add guide" };
  }
  if (drag.remove || onAnother) return { kind: "send", guides: others, label: "Delete guide", ...(onAnother && !drag.remove ? { say: PUT_ONTO } : {}) };
  if (guides[drag.index]!.at === drag.at) return { kind: "none" };
  return { kind: "send", guides: guides.map((g, i) => (i === drag.index ? { axis: g.axis, at: drag.at } : g)), label: "Move guide" };
}

/** The guide list the canvas and the menus work on. */
export interface GuideList {
  list(): readonly Guide[];
  /** Sends the whole new list as one undo step; shows it meanwhile. */
  send(guides: Guide[], label: string): Promise<boolean>;
  /** Adds a guide on the character edge nearest the middle ("x" vertical, "y" horizontal). */
  addFromMenu(axis: Axis): Promise<void>;
  clear(): Promise<boolean>;
}

export function createGuideList(store: InterfaceStore, views: ViewOptions, redraw: () => void = () => undefined): GuideList {
  let sending: Guide[] | null = null;
  const list = () => sending ?? store.get().doc?.guides ?? [];

  async function send(guides: Guide[], label: string): Promise<boolean> {
    views.set({ guides: true });
    sending = guides;
    redraw();
    try {
      return await store.apply("set_guides", { guides, label });
    } finally {
      if (sending === guides) sending = null;
      redraw();
    }
  }

  return {
    list,
    send,
    async addFromMenu(axis) {
      const pic = store.get().pic;
      const now = list();
      if (!pic) return;
      if (now.length >= MAX_GUIDES) return store.say(TOO_MANY_GUIDES, "error");
      const at = menuGuideAt(spanOf(pic, axis), axis, now.filter((g) => g.axis === axis).map((g) => g.at));
      if (at === null) return store.say(`Every character edge ${axis === "x" ? "across" : "down"} the picture has a guide already.`);
      if (await send([...now, { axis, at }], "Add guide")) {
        store.say(
          `Added a guide (${axis === "x" ? "vertical" : "horizontal"}). Drag it with the Move tool, or Ctrl+drag it with a paint or selection tool; drag it off the picture to remove it.`,
        );
      }
    },
    clear: () => send([], "Clear guides"),
  };
}
