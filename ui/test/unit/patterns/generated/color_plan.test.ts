import { describe, expect, it } from "vitest";
import { settingsFor } from "../../paint/pictures";
import { pageGrid, pageGridStore } from "./grids";

describe("the colour plan the grid keeps for generated fills", () => {
  it.each([
    // The cell rule's cell, limit and free colours; a rule sharing lines plans over the shared group.
    ["koala", 160, { cell: [4, 8], limit: 3, free: 1, charset: false }],
    ["hires", 320, { cell: [8, 8], limit: 2, free: 0, charset: false }],
    ["fli", 148, { cell: [4, 8], limit: 1, free: 1, charset: false }],
    ["koalascpu", 160, { cell: [4, 8], limit: 3, free: 0, charset: false }],
    // Without a rule yet: the format's own cell.
    ["koalaspr", 320, { cell: [8, 8], limit: 3, free: 0, charset: false }],
    ["hiresspr", 320, { cell: [8, 8], limit: 2, free: 0, charset: false }],
    ["mcchars", 160, { cell: [4, 8], limit: 2, free: 0, charset: false }],
    ["ecm", 320, { cell: [8, 8], limit: 2, free: 0, charset: true }],
    // No cells at all: 3 on wide pixels, else 2.
    ["hires240", 320, { cell: null, limit: 2, free: 0, charset: false }],
    ["chunky160", 160, { cell: null, limit: 3, free: 0, charset: false }],
  ] as const)("%s", (format, w, plan) => {
    expect(pageGrid(format, w, 200).plan).toEqual(plan);
  });

  it("a change of plan alone raises the grid's ver: another background taken as the free colour", () => {
    const { grid, show } = pageGridStore();
    show("koala", 160, 200);
    const before = grid.get();
    show("koala", 160, 200, { cells: { ...settingsFor("koala").cells, bg: 5 } });
    expect(grid.get()).toMatchObject({ cell: before.cell, pw: 160, ph: 200, ver: before.ver + 1 });
    expect(grid.get().plan.free).toBe(1 << 5);
    // The same settings again: nothing changes.
    show("koala", 160, 200, { cells: { ...settingsFor("koala").cells, bg: 5 } });
    expect(grid.get().ver).toBe(before.ver + 1);
  });
});
