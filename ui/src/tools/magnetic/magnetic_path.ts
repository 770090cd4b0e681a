// A magnetic lasso path: corners of the edge map clicked one after another, joined by the live
// wire's cheapest paths, with the live path to the pointer. Long live paths anchor themselves; a
// click on the start, a double-click or Enter closes the path, and the way back to its start
// never crosses it.

import type { CombineMode } from "../../paint/saved_selection_rules";
import { nodeAt, shapedDistance, snapNode, type EdgeMap } from "./edge_map";
import { growWire, wirePath, type LiveWire } from "./live_wire";

/** A live path longer than this anchors all but its last ANCHOR_KEEP corners. */
export const ANCHOR_AT = 64;
const ANCHOR_KEEP = 23;
export const DOUBLE_CLICK_MS = 500;
const DOUBLE_CLICK_REACH = 0.75;

/** The picture a path belongs to. */
export interface PathPicture {
  doc: number;
  w: number;
  h: number;
  px: readonly [number, number];
}

export interface MagneticPath {
  picture: PathPicture;
  map: EdgeMap;
  mode: CombineMode;
  /** The corners so far. */
  path: number[];
  /** Where the user clicked: indices into the path, the first 0. */
  marks: number[];
  wire: LiveWire;
  /** The live wire's path from the path's last corner to the target. */
  live: number[];
  first: [number, number];
  pointer: [number, number];
  lastClick: { at: number; x: number; y: number };
}

export function samePicture(a: PathPicture, b: PathPicture): boolean {
  return a.doc === b.doc && a.w === b.w && a.h === b.h && a.px[0] === b.px[0] && a.px[1] === b.px[1];
}

/** The first press: the path starts at the snapped corner, with one mark. */
export function startPath(picture: PathPicture, map: EdgeMap, mode: CombineMode, x: number, y: number, radius: number, now: number): MagneticPath {
  const start = snapNode(map, x, y, radius);
  return {
    picture,
    map,
    mode,
    path: [start],
    marks: [0],
    wire: growWire(map, start),
    live: [start],
    first: [x, y],
    pointer: [x, y],
    lastClick: { at: now, x, y },
  };
}

const last = (path: MagneticPath) => path.path[path.path.length - 1]!;

/** The target of the pointer: the start when the path is long enough and the pointer near it, else the snapped pointer. */
function target(path: MagneticPath, x: number, y: number, radius: number): { node: number; start: boolean } {
  const start = path.path[0]!;
  if (path.path.length > 2 && shapedDistance(path.map, x, y, start) <= radius) return { node: start, start: true };
  return { node: snapNode(path.map, x, y, radius), start: false };
}

/** Adds corners of the live path (after the first, which is the path's last) with a mark at the end, and grows the wire there. */
function extend(path: MagneticPath, corners: readonly number[]): void {
  for (const n of corners.slice(1)) path.path.push(n);
  path.marks.push(path.path.length - 1);
  path.wire = growWire(path.map, last(path));
  path.live = [last(path)];
}

/** The pointer moved: the live path follows it, and a long one anchors its beginning. */
export function followPointer(path: MagneticPath, x: number, y: number, radius: number): void {
  path.pointer = [x, y];
  const to = target(path, x, y, radius).node;
  path.live = wirePath(path.wire, to);
  while (path.live.length > ANCHOR_AT) {
    extend(path, path.live.slice(0, path.live.length - ANCHOR_KEEP));
    path.live = wirePath(path.wire, to);
  }
}

/** A further press: the live path to the target joins the path; gives whether the path is now closed. */
export function clickPath(path: MagneticPath, x: number, y: number, radius: number, now: number): boolean {
  const aim = target(path, x, y, radius);
  const live = wirePath(path.wire, aim.node);
  const previous = path.lastClick;
  path.lastClick = { at: now, x, y };
  const double =
    now - previous.at <= DOUBLE_CLICK_MS && Math.hypot((x - previous.x) * path.map.a, (y - previous.y) * path.map.b) <= DOUBLE_CLICK_REACH;
  if (live.length > 0) extend(path, live);
  return double || aim.start;
}

/** Backspace: the path back to the mark before the last, the wire regrown there; false when only the first mark was left. */
export function takeBackMark(path: MagneticPath, radius: number): boolean {
  if (path.marks.length <= 1) return false;
  path.marks.pop();
  path.path.length = path.marks[path.marks.length - 1]! + 1;
  // The next click is no double-click with the one taken back.
  path.lastClick = { at: -Infinity, x: NaN, y: NaN };
  path.wire = growWire(path.map, last(path));
  followPointer(path, path.pointer[0], path.pointer[1], radius);
  return true;
}

/** A finer map came (the framed source): the path takes it, its start snapped again while it has only its first mark. */
export function takeMap(path: MagneticPath, map: EdgeMap, radius: number): void {
  path.map = map;
  if (path.marks.length === 1) path.path = [snapNode(map, path.first[0], path.first[1], radius)];
  path.wire = growWire(map, last(path));
  followPointer(path, path.pointer[0], path.pointer[1], radius);
}

/**
 * The closed outline as corner positions: the path and the way from its end back to its start
 * that enters none of its own corners; the path alone when there is no such way.
 */
export function closedOutline(path: MagneticPath): [number, number][] {
  const corners = path.path;
  const blocked = new Uint8Array(path.map.node.length);
  for (let k = 1; k < corners.length - 1; k++) blocked[corners[k]!] = 1;
  blocked[corners[0]!] = 0;
  const way = wirePath(growWire(path.map, last(path), blocked), corners[0]!);
  const ring = way.length > 0 ? [...corners, ...way.slice(1, -1)] : [...corners];
  return ring.map((n) => nodeAt(path.map, n));
}
