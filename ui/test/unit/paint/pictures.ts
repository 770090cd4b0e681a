// Small synthetic pictures for the painting tests: a picture drawn from rows of hex digits, with
// the catalogue entry and settings of its format.

import type { Pic } from "../../../src/client/picture";
import type { FormatId, Settings } from "../../../src/engine/settings";
import type { FormatInfo, FormatReport } from "../../../src/engine/shell";
import { formatRow } from "../../fixtures/formats";
import { PALETTE, renderJson, settings } from "../../fixtures/records";

export function info(id: string, cells: FormatInfo["cells"], extra: Partial<FormatInfo> = {}): FormatInfo {
  return formatRow(id, { px: [1, 1], line_bg: false, line_border: false, cells, ...extra });
}

/** A picture of w × h pixels whose colour at (x, y) the function gives; nothing edited. */
export function picture(w: number, h: number, color: (x: number, y: number) => number, over: Partial<Pic> = {}): Pic {
  const base = new Uint8Array(w * h);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) base[y * w + x] = color(x, y) & 15;
  return {
    ...renderJson(w, h, { palette: PALETTE, px: [1, 1] }),
    shown: new Uint8Array(base),
    base,
    layer: new Uint8Array(w * h).fill(255),
    bgmark: null,
    sketch: null,
    doc: 0,
    ...over,
  };
}

/** Rows of hex digits, one a line; every row as wide as the first. */
export function drawn(rows: string[], over: Partial<Pic> = {}): Pic {
  return picture(rows[0]!.length, rows.length, (x, y) => parseInt(rows[y]![x]!, 16), over);
}

export function withReport(pic: Pic, report: unknown): Pic {
  return { ...pic, report: report as FormatReport };
}

export function settingsFor(format: string, over: Partial<Settings> = {}): Settings {
  return settings({ format: format as FormatId, ...over });
}

export const KOALA = info("koala", { kind: "background", cw: 4, ch: 8, colors: 3 }, { line_bg: true });
export const HIRES = info("hires", { kind: "free", cw: 8, ch: 8, colors: 2 });
export const AFLI = info("afli", { kind: "free", cw: 8, ch: 1, colors: 2 });
export const SPECIAL = (id: string) => info(id, { kind: "special" });

// koalaspr: 16 × 24, the bitmap window lines 8-15; one multicolour sprite (shared 5, 6, own 7) over lines 0-20.
export const koalaspr = () =>
  withReport(picture(16, 24, (x, y) => (y >= 8 && y < 16 ? [0, 1, 2, 3][Math.floor(x / 2) % 4]! : 0)), {
    sprites: [{ x: 0, y: 0, kind: "mc", own: 7, pin: null, slot: 0 }],
    dropped: [],
    shared: [5, 6],
    window: [8, 16],
    columns: [0, 16],
  });

/**
 * hiresfli: sprite 0's band shows 3 (own), 5 and 6; sprite 1's band 4, 5 and 6. The left 24
 * pixels show sprite 0's colour 3, the rest is colour 1.
 */
export const hiresfli = () =>
  withReport(picture(320, 2, (x) => (x < 24 ? 3 : 1)), { kind: "hires", bands: [[0, 0], [1, 0]], owns: [3, 4], shared: [5, 6], bg: 0, bgs: [] });

/** The first bytes of a PNG of the size: enough for its header to be read. */
export function pngHeader(w: number, h: number): Uint8Array {
  const b = new Uint8Array(33);
  b.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  new DataView(b.buffer).setUint32(16, w);
  new DataView(b.buffer).setUint32(20, h);
  return b;
}
