// The sprite sheet's role data for the rendered picture: the four role colours, each column's own
// colour and per column the table from a painted colour to the colour that column shows. Asked of
// the engine directly (outside the command chain) after each new sprite-sheet picture.

import type { SendCommand } from "../client/command";
import type { InterfaceStore } from "../client/interface_store";
import type { Pic } from "../client/picture";
import type { SheetReport } from "../engine/shell";
import type { SheetRolesReply } from "../engine/tools";

/** A sprite column is 12 multicolour pixels wide. */
const COLUMN_PX = 12;

export interface SheetRoles {
  pic: Pic;
  colors: number[];
  owns: number[];
  luts: number[][];
}

const sheetReport = (pic: Pic): Partial<SheetReport> | null =>
  pic.report && typeof pic.report === "object" ? (pic.report as Partial<SheetReport>) : null;

/** The column colour of colour c painted at column x: the column's table, else c itself. */
export function columnColor(data: Pick<SheetRoles, "luts"> | null, c: number, x: number): number {
  const luts = data?.luts ?? [];
  if (luts.length === 0) return c;
  const table = luts[Math.min(luts.length - 1, Math.max(0, Math.floor(x / COLUMN_PX)))];
  const entry = table?.[c & 15];
  return entry === undefined ? c : entry;
}

export type SheetRoleData = ReturnType<typeof createSheetRoleData>;

export function createSheetRoleData(store: InterfaceStore, send: SendCommand) {
  let data: SheetRoles | null = null;
  let asked: Pic | null = null;

  function pictureChanged(pic: Pic | null): void {
    const doc = store.get().doc;
    if (!pic || pic === asked || doc?.settings.format !== "sprites" || !Array.isArray(sheetReport(pic)?.matches)) return;
    asked = pic;
    send("sheet_roles").then(
      (reply) => {
        // An answer for an older picture is dropped: another render came meanwhile.
        if (store.get().pic !== pic) return;
        const r = reply.json as Partial<SheetRolesReply>;
        if (!Array.isArray(r.colors) || !Array.isArray(r.owns) || !Array.isArray(r.luts)) return;
        data = { pic, colors: [...r.colors], owns: [...r.owns], luts: r.luts.map((t) => [...t]) };
      },
      () => {
        // A failure leaves the data there was.
      },
    );
  }

  const stop = store.subscribe((s, before) => s.pic !== before.pic && pictureChanged(s.pic));

  /** The role colours of the current picture: the report's, else the data's, else none. */
  function roleColors(): number[] | null {
    const { pic, doc } = store.get();
    if (!pic || doc?.settings.format !== "sprites") return null;
    const reported = sheetReport(pic)?.colors;
    if (Array.isArray(reported) && reported.length === 4) return [...reported];
    return data && data.colors.length === 4 ? data.colors : null;
  }

  return {
    roleColors,
    /** The column colour of colour c painted at pixel column x, for the paint tools. */
    columnColor: (c: number, x: number) => (store.get().doc?.settings.format === "sprites" ? columnColor(data, c, x) : c),
    data: () => data,
    stop,
  };
}
