// The Sprites tool's edits of the pin and zone lists, its hit tests and the local check of a drag,
// all in hires pixels across and lines down. Each operation works on a copy of its list.

import type { ReportSprite, SpriteBitmapReport } from "../engine/shell";
import { SPRITE_H, SPRITE_W, type Pin, type SizedZone } from "../engine/settings";
import { droppedPin } from "../canvas/sprite_marks";

export const newPinId = (pins: readonly Pin[]): number => pins.reduce((m, p) => Math.max(m, p.id), 0) + 1;

export function addPin(pins: readonly Pin[], x: number, y: number): Pin[] {
  return [...pins, { x, y, kind: "auto", own: null, id: newPinId(pins) }];
}

/** The sprite's pin takes the fields; an auto-placed sprite becomes a new pin with them. */
export function pinSprite(pins: readonly Pin[], s: ReportSprite, fields: Partial<Omit<Pin, "id">>): Pin[] {
  if (s.pin !== null && pins[s.pin]) return pins.map((p, i) => (i === s.pin ? { ...p, ...fields } : p));
  return [...pins, { x: s.x, y: s.y, kind: s.kind, own: s.own, id: newPinId(pins), ...fields }];
}

export function unpinSprite(pins: readonly Pin[], s: ReportSprite): Pin[] {
  return s.pin === null ? [...pins] : pins.filter((_, i) => i !== s.pin);
}

/** One pin per sprite where it is: a pinned one keeps its pin's kind, colour and id, the others get new ids. */
export function pinAll(pins: readonly Pin[], sprites: readonly ReportSprite[]): Pin[] {
  let next = newPinId(pins);
  return sprites.map((s) => {
    const p = s.pin === null ? undefined : pins[s.pin];
    if (p) return { x: s.x, y: s.y, kind: p.kind, own: p.own, id: p.id };
    return { x: s.x, y: s.y, kind: s.kind, own: s.own, id: next++ };
  });
}

/** A zone's edges rounded and clamped to the picture; null when nothing of it is left. */
export function normaliseZone(z: SizedZone, width: number, height: number): SizedZone | null {
  const clamp = (v: number, hi: number) => Math.min(hi, Math.max(0, Math.round(v)));
  const x0 = clamp(Math.min(z.x, z.x + z.w), width);
  const x1 = clamp(Math.max(z.x, z.x + z.w), width);
  const y0 = clamp(Math.min(z.y, z.y + z.h), height);
  const y1 = clamp(Math.max(z.y, z.y + z.h), height);
  return x1 > x0 && y1 > y0 ? { x: x0, y: y0, w: x1 - x0, h: y1 - y0 } : null;
}

/** The zone list's signature: a chosen zone counts only while the list is the one it was chosen in. */
export const zoneSignature = (zones: readonly SizedZone[]): string => zones.map((z) => [z.x, z.y, z.w, z.h].join(",")).join(";");

const inBox = (bx: number, by: number, x: number, y: number) => x >= bx && x < bx + SPRITE_W && y >= by && y < by + SPRITE_H;

export function spriteAtPoint(report: SpriteBitmapReport, x: number, y: number): number | null {
  const i = report.sprites.findIndex((s) => inBox(s.x, s.y, x, y));
  return i < 0 ? null : i;
}

/** The first left-out pin whose box holds the point: its pin index and reason. */
export function droppedAtPoint(report: SpriteBitmapReport, pins: readonly Pin[], x: number, y: number): { pin: number; why: string | null } | null {
  for (const entry of report.dropped) {
    const d = droppedPin(entry);
    const p = pins[d.pin];
    if (p && inBox(p.x, p.y, x, y)) return d;
  }
  return null;
}

/** The last zone holding the point: the one drawn on top. */
export function zoneAtPoint(zones: readonly SizedZone[], x: number, y: number): number | null {
  for (let i = zones.length - 1; i >= 0; i--) {
    const z = zones[i]!;
    if (x >= z.x && x < z.x + z.w && y >= z.y && y < z.y + z.h) return i;
  }
  return null;
}

/** [left, top, right, bottom]; all four set: the whole zone moves. */
export type Grip = [boolean, boolean, boolean, boolean];
export const MOVE_GRIP: Grip = [true, true, true, true];

/** The edges of a zone within reach of the point (r across, l down), "move" inside with none, null outside the grown zone. */
export function zoneGrip(z: SizedZone, x: number, y: number, r: number, l: number): Grip | null {
  if (x < z.x - r || x > z.x + z.w + r || y < z.y - l || y > z.y + z.h + l) return null;
  const left = Math.abs(x - z.x) <= r;
  const right = !left && Math.abs(x - (z.x + z.w)) <= r;
  const top = Math.abs(y - z.y) <= l;
  const bottom = !top && Math.abs(y - (z.y + z.h)) <= l;
  if (!left && !right && !top && !bottom) return [...MOVE_GRIP];
  return [left, top, right, bottom];
}

export const isMoveGrip = (g: Grip): boolean => g.every(Boolean);

/** A zone dragged by its grip: moved whole and kept inside, or its edges moved within their limits. */
export function dragZone(z: SizedZone, grip: Grip, dx: number, dy: number, width: number, height: number): SizedZone {
  dx = Math.round(dx);
  dy = Math.round(dy);
  if (isMoveGrip(grip)) {
    const x = Math.min(Math.max(0, z.x + dx), Math.max(0, width - z.w));
    const y = Math.min(Math.max(0, z.y + dy), Math.max(0, height - z.h));
    return { ...z, x, y };
  }
  let [l, t, r, b] = [z.x, z.y, z.x + z.w, z.y + z.h];
  if (grip[0]) l = Math.min(Math.max(0, l + dx), r - 1);
  if (grip[1]) t = Math.min(Math.max(0, t + dy), b - 1);
  if (grip[2]) r = Math.min(Math.max(l + 1, r + dx), width);
  if (grip[3]) b = Math.min(Math.max(t + 1, b + dy), height);
  return { x: l, y: t, w: r - l, h: b - t };
}

/** A new zone from the press to the pointer, both corners included. */
export function newZone(ax: number, ay: number, x: number, y: number, width: number, height: number): SizedZone | null {
  const x0 = Math.floor(Math.min(ax, x));
  const y0 = Math.floor(Math.min(ay, y));
  return normaliseZone({ x: x0, y: y0, w: Math.floor(Math.max(ax, x)) + 1 - x0, h: Math.floor(Math.max(ay, y)) + 1 - y0 }, width, height);
}

/** Where a dragged sprite lands: x even, both kept inside the picture. */
export function landing(px: number, py: number, offset: [number, number], width: number, height: number): [number, number] {
  const x = Math.min(Math.max(0, 2 * Math.floor((px - offset[0]) / 2)), Math.max(0, width - SPRITE_W));
  const y = Math.min(Math.max(0, Math.round(py - offset[1])), Math.max(0, height - SPRITE_H));
  return [x, y];
}

/**
 * The drag's own check, before the engine's: a sprite there touches no zone (under the DMA rule
 * nor starts on the line just below one, the line its first row is fetched on) and keeps clear of
 * every other pinned sprite.
 */
export function dragBlocked(x: number, y: number, zones: readonly SizedZone[], dma: boolean, report: SpriteBitmapReport, dragged: number): boolean {
  const a = dma ? y - 1 : y;
  for (const z of zones) if (x < z.x + z.w && x + SPRITE_W > z.x && a < z.y + z.h && y + SPRITE_H > z.y) return true;
  return report.sprites.some((s, i) => i !== dragged && s.pin !== null && Math.abs(s.x - x) < SPRITE_W && Math.abs(s.y - y) < SPRITE_H);
}
