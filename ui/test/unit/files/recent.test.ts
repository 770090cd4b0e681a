import { describe, expect, it } from "vitest";
import { recentItems, withRecent } from "../../../src/files/recent";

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
