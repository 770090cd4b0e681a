// The floating panels over the canvas (the Preview, and the Ramps window): which is in front,
// where each lies, and the rules that place, drag and toggle them.

import { createStore, type Store } from "../client/store";

export interface Box {
  left: number;
  top: number;
  w: number;
  h: number;
}

export interface FloatingFields {
  front: string | null;
  boxes: Readonly<Record<string, Box | undefined>>;
  /** Raised on every pointer press on a panel. */
  presses: number;
  /** The update notice's box, which the panels keep clear of. */
  notice: Box | null;
}

export type FloatingPanels = Store<FloatingFields>;

export function createFloatingPanels(): FloatingPanels {
  return createStore<FloatingFields>({ front: null, boxes: {}, presses: 0, notice: null });
}

/** How much of the area under a panel's top stays: its title bar can always be reached. */
const KEEP_BELOW = 136;

/** A stored place held inside the area: x from the anchor edge, y from the top. */
export function clampPlace(x: number, y: number, panelW: number, area: { w: number; h: number }): { x: number; y: number } {
  const maxX = Math.max(0, area.w - Math.min(panelW, area.w));
  const maxY = Math.max(0, area.h - KEEP_BELOW);
  return { x: Math.min(maxX, Math.max(0, x)), y: Math.min(maxY, Math.max(0, y)) };
}

/** The panel's greatest height, as CSS. */
export function panelMaxHeight(y: number, areaH: number): string {
  return `min(calc(100% - 24px), ${Math.max(128, areaH - y - 8)}px)`;
}

export function overlaps(a: Box, b: Box): boolean {
  return a.left < b.left + b.w && b.left < a.left + a.w && a.top < b.top + b.h && b.top < a.top + a.h;
}

/**
 * F3 and F4: a closed panel opens; an open one that the panel in front overlaps, and that is not
 * in front itself, comes to the front; otherwise it closes.
 */
export function togglePanel(panels: FloatingPanels, id: string, open: boolean, setOpen: (open: boolean) => void): void {
  if (!open) {
    setOpen(true);
    panels.set({ front: id });
    return;
  }
  const { front, boxes } = panels.get();
  const mine = boxes[id];
  const theirs = front !== null && front !== id ? boxes[front] : undefined;
  if (mine && theirs && overlaps(mine, theirs)) {
    panels.set({ front: id });
    return;
  }
  setOpen(false);
}

export function setBox(panels: FloatingPanels, id: string, box: Box | undefined): void {
  const boxes = { ...panels.get().boxes };
  if (box) boxes[id] = box;
  else delete boxes[id];
  panels.set({ boxes });
}
