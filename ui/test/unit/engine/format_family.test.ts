import { describe, expect, it } from "vitest";
import { hasSprites, isMulticolor, isRefinable, spritesOverBitmap } from "../../../src/engine/format_family";
import { FORMAT_IDS } from "../../../src/engine/settings";
import { formatRow } from "../../fixtures/formats";

const rows = FORMAT_IDS.map((id) => formatRow(id));
const which = (test: (row: (typeof rows)[number]) => boolean) => rows.filter(test).map((r) => r.id);

describe("what a format's catalogue row says of it", () => {
  it("the sprite formats: sprites over a bitmap, and FLI with sprites", () => {
    const overBitmap = [
      "hiresspr", "koalaspr", "hiresbdr", "koalabdr", "hiresfull", "koalafull",
      "hiresbdr-ntsc", "koalabdr-ntsc", "hiresfull-ntsc", "koalafull-ntsc",
    ];
    expect(which(spritesOverBitmap)).toEqual(overBitmap);
    expect(which(hasSprites)).toEqual([...overBitmap, "hiresfli", "koalafli"]);
  });

  it("multicolour: wide pixels, or a multicolour bitmap under the sprites", () => {
    expect(which(isMulticolor)).toEqual([
      "koala", "koalaspr", "koalabdr", "koalafull", "koalabdr-ntsc", "koalafull-ntsc", "koalafli", "fli",
      "mcchars", "sprites", "chunky160", "koalascpu",
    ]);
  });

  it("refinable: the seven formats whose fast conversion a refine improves", () => {
    expect(which(isRefinable)).toEqual(["hires", "koala", "hiresfli", "koalafli", "afli", "fli", "koalascpu"]);
    expect(isRefinable(undefined)).toBe(false);
  });
});
