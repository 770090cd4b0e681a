import { describe, expect, it } from "vitest";
import { createMarker, marksApply } from "../../../src/panels/palette_marks";
import { KOALA, SPECIAL, koalaspr, picture, settingsFor } from "../paint/pictures";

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
});
