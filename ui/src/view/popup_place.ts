// Where an option pop-up's panel goes: under its button when it fits there or there is as much
// room below as above, else over it; kept inside the window.

export interface PopupPlace {
  left: number;
  width: number;
  /** Its top, when it opens below; else its bottom's distance from the window's bottom. */
  top: number | null;
  bottom: number | null;
  maxHeight: number;
}

const GAP = 4;
const EDGE = 8;

/** `button` is the button's client rectangle [left, top, right, bottom]; `window` the window's size. */
export function placePopup(button: [number, number, number, number], want: number, contentHeight: number, window: [number, number]): PopupPlace {
  const [bl, bt, , bb] = button;
  const [ww, wh] = window;
  const width = Math.max(0, Math.min(want, ww - 16));
  const left = Math.max(EDGE, Math.min(bl, ww - EDGE - width));
  const below = wh - bb - GAP - EDGE;
  const above = bt - GAP - EDGE;
  if (contentHeight <= below || below >= above) return { left, width, top: bb + GAP, bottom: null, maxHeight: Math.max(0, below) };
  return { left, width, top: null, bottom: wh - bt + GAP, maxHeight: Math.max(0, above) };
}

/** A moved panel's place, held 8 pixels inside the window; its greatest height the room below it. */
export function movedPlace(left: number, top: number, width: number, window: [number, number]): { left: number; top: number; maxHeight: number } {
  const [ww, wh] = window;
  const x = Math.max(EDGE, Math.min(left, ww - EDGE - width));
  const y = Math.max(EDGE, Math.min(top, wh - EDGE - 40));
  return { left: x, top: y, maxHeight: Math.max(0, wh - EDGE - y) };
}
