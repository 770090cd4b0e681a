// How big the preview shows in its room: the floating panel's room and share of the canvas area,
// the automatic rows, and the television's size.

import { fitScale, fitsRoom, layout, rowSteps, shownRows, snapRows, tubeAt, tubeFit, type Layout, type LayoutPicture, type Room } from "./layout";
import type { PreviewMode } from "./preview_settings";

export interface Sizing {
  pic: LayoutPicture;
  shape: number;
  border: boolean;
  ratio: number;
  mode: PreviewMode;
  chip?: string;
}

export function layoutAt(s: Sizing, rows: number): Layout {
  // The television always shows the border; the modern screen resamples.
  return layout({ pic: s.pic, shape: s.shape, rows, border: s.border || s.mode === "crt", ratio: s.ratio, round: s.mode !== "display", chip: s.chip });
}

/** The floating panel's room for the stage, in an area of W × H with the panel `y` from the top. */
export function panelRoom(areaW: number, areaH: number, y: number): Room {
  return { w: areaW - 24 - 18, h: Math.min(areaH - 24, Math.max(128, areaH - y - 8)) - 80 };
}

/** The share of the canvas area a panel showing a stage of W × H takes. */
export function panelShare(size: Room, areaW: number, areaH: number): number {
  return ((Math.max(size.w, 520) + 18) * (size.h + 80)) / (areaW * areaH);
}

const sizeOf = (l: Layout): Room => ({ w: l.cssW, h: l.cssH });
const roomHolds = (size: Room, room: Room) => size.w <= room.w && size.h <= room.h;

/** Rows up from 1 while the next fits and takes at most 0.4 of the area; scan lines want 2. */
export function automaticRows(s: Sizing, room: Room, areaW: number, areaH: number): number {
  let rows = 1;
  while (rows < 16) {
    const next = layoutAt(s, rows + 1);
    if (!fitsRoom(next, room) || panelShare(sizeOf(next), areaW, areaH) > 0.4) break;
    rows++;
  }
  if (s.mode === "display" && rows === 1) {
    const two = layoutAt(s, 2);
    if (fitsRoom(two, room) && panelShare(sizeOf(two), areaW, areaH) <= 0.5) rows = 2;
  }
  return rows;
}

export interface Shown {
  rows: number;
  layout: Layout;
  /** The television's CSS size in the CRT mode. */
  tube: Room | null;
  /** The stored rows after snapping: 0 for Fit. */
  chosen: number;
}

/** The rows a stored scale shows in a room: itself when it fits, else the largest that does; Fit chooses. */
export function shownIn(s: Sizing, room: Room, scale: number, automatic: () => number, fitTube?: () => Room): Shown {
  const chosen = snapRows(scale, rowSteps(s.ratio));
  const fits = (rows: number) => (s.mode === "crt" ? roomHolds(tubeSize(s, rows), room) : fitsRoom(layoutAt(s, rows), room));
  const largest = s.mode === "crt" ? largestTube(s, room) : fitScale((r) => layoutAt(s, r), room);
  const rows = shownRows(chosen, fits, chosen === 0 ? automatic() : 0, largest);
  const tube = s.mode !== "crt" ? null : chosen === 0 && fitTube ? fitTube() : tubeSize(s, rows);
  return { rows, layout: layoutAt(s, rows), tube, chosen };
}

function tubeSize(s: Sizing, rows: number): Room {
  return tubeAt(s.pic, rows, s.ratio, s.chip);
}

function largestTube(s: Sizing, room: Room): number {
  for (let r = 16; r >= 2; r--) if (roomHolds(tubeSize(s, r), room)) return r;
  return 1;
}

/** The panel's television with Fit: as big as the room allows within 0.4 of the area. */
export function panelTube(s: Sizing, room: Room, areaW: number, areaH: number): Room {
  return tubeFit(room, tubeSize(s, 1).h, (size) => panelShare(size, areaW, areaH) <= 0.4);
}
