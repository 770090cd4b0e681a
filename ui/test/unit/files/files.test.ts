import { describe, expect, it } from "vitest";
import { exportName, exportStem, joinPath, pastedName, suggestedProjectPath } from "../../../src/files/paths";
import { recentItems, withRecent } from "../../../src/files/recent";
import { stateReply } from "../../fixtures/records";

describe("the recent list", () => {
  it("keeps one entry a path, newest first, and the eight newest", () => {
    let list: string[] = [];
    for (const p of ["/a", "/b", "/a"]) list = withRecent(list, p);
    expect(list).toEqual(["/a", "/b"]);
    for (let i = 1; i <= 8; i++) list = withRecent(list, `/p${i}`);
    expect(list).toHaveLength(8);
    expect(list[0]).toBe("/p8");
    expect(list).not.toContain("/b");
    expect(withRecent(list, "/p3", false)).not.toContain("/p3");
  });

  it("tells namesakes apart by their folder", () => {
    const items = recentItems(["/home/u/cats/logo.png", "/home/u/dogs/logo.png", "/x/one.kla", "C:\\a\\pics\\sky.png", "D:\\b\\pics\\sky.png"]);
    expect(items.map((i) => [i.label, i.note ?? null])).toEqual([
      ["logo.png", "cats"],
      ["logo.png", "dogs"],
      ["one.kla", null],
      ["sky.png", "C:\\a\\pics"],
      ["sky.png", "D:\\b\\pics"],
    ]);
  });
});

describe("paths", () => {
  it("joins with the folder's own separator", () => {
    expect(joinPath("/home/u", "a.kelvorin")).toBe("/home/u/a.kelvorin");
    expect(joinPath("/home/u/", "a.kelvorin")).toBe("/home/u/a.kelvorin");
    expect(joinPath("C:\\pics", "a.kelvorin")).toBe("C:\\pics\\a.kelvorin");
    expect(joinPath("C:", "a.kelvorin")).toBe("C:\\a.kelvorin");
    expect(joinPath("", "a.kelvorin")).toBe("a.kelvorin");
  });

  it("suggests the source's stem beside it, else picture", () => {
    const source = { name: "cat.photo.jpg", path: "/home/u/pics/cat.photo.jpg", w: 1, h: 1, alpha: false };
    expect(suggestedProjectPath(stateReply({ source }))).toBe("/home/u/pics/cat.photo.kelvorin");
    expect(suggestedProjectPath(stateReply({ imported: { name: "logo.kla", path: "C:\\c64\\logo.kla", read_as: "Koala" } }))).toBe(
      "C:\\c64\\logo.kelvorin",
    );
    expect(suggestedProjectPath(stateReply({ source: { ...source, path: null, name: "pasted-2026-03-01.png" } }))).toBe("pasted-2026-03-01.kelvorin");
    expect(suggestedProjectPath(stateReply())).toBe("picture.kelvorin");
  });

  it("puts .c64 into an export named like the source", () => {
    expect(exportName("cat.png", "cat.png")).toBe("cat.c64.png");
    expect(exportName("CAT.PNG", "cat.png")).toBe("CAT.c64.PNG");
    expect(exportName("cat", "cat")).toBe("cat.c64");
    expect(exportName("cat.kla", "cat.png")).toBe("cat.kla");
    expect(exportStem(stateReply({ path: "/p/logo.kelvorin" }))).toBe("logo");
    expect(exportStem(stateReply())).toBe("picture");
  });

  it("names a pasted picture by the local date", () => {
    expect(pastedName(new Date(2026, 2, 1, 10))).toBe("pasted-2026-03-01.png");
  });
});
