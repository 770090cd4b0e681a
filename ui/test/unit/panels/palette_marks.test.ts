import { describe, expect, it } from "vitest";
import { createMarker, legendTitle, marksApply, snapApplies } from "../../../src/panels/palette_marks";
import { KOALA, SPECIAL, hiresfli, koalaspr, picture, settingsFor } from "../paint/pictures";

// Two koala cells over background 0: the left shows 1 and 2 (room for one more), the right 1, 2 and 3 (full).
const koala = () => picture(8, 8, (x) => [0, 1, 2, 0, 0, 1, 2, 3][x]!, { bg: 0 });

describe("the paint palette's marks", () => {
  it("over a sprite in the border: its colours are free, others can't show, and the place line names the sprite", () => {
    const place = createMarker()(koalaspr(), settingsFor("koalaspr"), SPECIAL("koalaspr"), 3, 2)!;
    expect([place.costs[0], place.costs[5], place.costs[7], place.costs[9]]).toEqual(["free", "free", "free", "never"]);
    expect(place.sprite).toEqual({
      name: "multicolor sprite",
      swatches: [
        { label: "Sprite color 1 ($D025)", color: 5, offHere: false },
        { label: "Its own color", color: 7, offHere: false },
        { label: "Sprite color 2 ($D026)", color: 6, offHere: false },
      ],
    });
  });

  it("on a koala picture: the background and the cell's colours are free, others add a colour or find the cell full", () => {
    const mark = createMarker();
    const pic = koala();
    const settings = settingsFor("koala");
    const left = mark(pic, settings, KOALA, 0, 0)!;
    const right = mark(pic, settings, KOALA, 4, 3)!;
    expect([left.costs[0], left.costs[1], left.costs[2], left.costs[3], left.costs[15]]).toEqual(["free", "free", "free", "room", "room"]);
    expect([right.costs[0], right.costs[3], right.costs[4], right.costs[15]]).toEqual(["free", "free", "full", "full"]);
    expect(right.rule.what).toBeTruthy();
    expect(mark(pic, settings, KOALA, 8, 0)).toBe(null);
  });

  it.each([
    ["pencil", "draw", false, true],
    ["pencil", "spray", false, true],
    ["pencil", "shade", false, false],
    ["pencil", "draw", true, false],
    ["shapes", "draw", false, true],
    ["fill", "draw", false, false],
  ])("%s in %s mode, sketching %s: marks %s", (tool, mode, sketching, shown) => {
    expect(marksApply(tool, mode, sketching)).toBe(shown);
  });

  it("Shapes marks but for a filled shape with the shade fill", () => {
    expect(marksApply("shapes", "", false, "box", "shade")).toBe(false);
    expect(marksApply("shapes", "", false, "polyfill", "shade")).toBe(false);
    expect(marksApply("shapes", "", false, "rect", "shade")).toBe(true);
    expect(marksApply("shapes", "", false, "box", "solid")).toBe(true);
  });

  it("FLI with sprites: with Sprite pixels a sprite's colour is costed as its whole sprite pixel, as the brush paints it", () => {
    const mark = (x: number, o: { snap: boolean; mode: string }) => createMarker()(hiresfli(), settingsFor("hiresfli"), SPECIAL("hiresfli"), x, 0, o)!.costs;
    // In sprite 0's strip half a sprite pixel in a shared colour can't go in alone; the whole one can.
    expect(mark(2, { snap: false, mode: "keep" }).slice(3, 7)).toEqual(["free", "never", "full", "full"]);
    expect(mark(2, { snap: true, mode: "keep" }).slice(3, 7)).toEqual(["free", "never", "free", "free"]);
    // Recolor + sprites: what can't show there the band sprite could take as its own colour.
    const band = mark(2, { snap: false, mode: "sprites" });
    expect(band[3]).toBe("free");
    expect(band.filter((m) => m === "band")).toHaveLength(15);
    // Beyond sprite 0 the bitmap cell has room: nothing for the band to do.
    expect(mark(30, { snap: false, mode: "sprites" })).not.toContain("band");
  });

  it.each([
    [{ tool: "pencil", pencilMode: "draw", spriteSnap: true, pattern: false, customBrush: false, shape: "" }, true],
    [{ tool: "pencil", pencilMode: "draw", spriteSnap: false, pattern: false, customBrush: false, shape: "" }, false],
    [{ tool: "pencil", pencilMode: "draw", spriteSnap: true, pattern: true, customBrush: false, shape: "" }, false],
    [{ tool: "pencil", pencilMode: "draw", spriteSnap: true, pattern: false, customBrush: true, shape: "" }, false],
    [{ tool: "pencil", pencilMode: "spray", spriteSnap: true, pattern: false, customBrush: true, shape: "" }, true],
    [{ tool: "shapes", pencilMode: "draw", spriteSnap: true, pattern: false, customBrush: false, shape: "rect" }, true],
    [{ tool: "shapes", pencilMode: "draw", spriteSnap: true, pattern: false, customBrush: false, shape: "disc" }, false],
  ])("whole sprite pixels count for %j: %s", (use, snaps) => {
    expect(snapApplies(use)).toBe(snaps);
  });

  it("the legend names the sprite pixels when they count", () => {
    expect(legendTitle(false)).toBe("What painting each color here would cost its cell. The panel’s Marks option turns them off.");
    expect(legendTitle(true)).toBe(
      "What painting each color here would cost its cell (a sprite’s color painted as its whole sprite pixel, as the brush’s Sprite pixels option paints it). The panel’s Marks option turns them off.",
    );
  });
});
