import { describe, expect, it } from "vitest";
import { scrollToShow } from "../../../src/panels/history_panel";

describe("keeping the current history entry in view", () => {
  it.each([
    ["inside: nothing moves", 120, 0],
    ["above: it comes to the top", 80, -20],
    ["below: its bottom comes to the bottom", 290, 10],
    ["half below", 285, 5],
  ])("%s", (_, top, moved) => {
    expect(scrollToShow({ top: 100, height: 200 }, { top, height: 20 })).toBe(moved);
  });
});
