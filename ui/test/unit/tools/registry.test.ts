import { describe, expect, it } from "vitest";
import { FORMAT_IDS } from "../../../src/engine/settings";
import { available, toolById } from "../../../src/tools/registry";
import { formatRow } from "../../fixtures/formats";

describe("the formats a tool serves, by their catalogue rows", () => {
  it.each([
    ["sprites", ["hiresspr", "koalaspr", "hiresbdr", "koalabdr", "hiresfull", "koalafull", "hiresbdr-ntsc", "koalabdr-ntsc", "hiresfull-ntsc", "koalafull-ntsc", "hiresfli", "koalafli"]],
    ["snap", ["ecm", "hireschars", "mcchars", "ecmchars"]],
    ["lines", ["hires", "koala", "koalafli", "afli", "fli"]],
  ])("%s", (tool, formats) => {
    expect(FORMAT_IDS.filter((id) => available(toolById(tool), formatRow(id)))).toEqual(formats);
  });

  it("a tool for some formats serves none before the catalogue has come; the others every one", () => {
    expect(available(toolById("lines"), undefined)).toBe(false);
    expect(FORMAT_IDS.every((id) => available(toolById("pencil"), formatRow(id)))).toBe(true);
  });
});
