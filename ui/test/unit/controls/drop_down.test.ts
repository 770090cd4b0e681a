import { describe, expect, it } from "vitest";
import { nextActive, typeAhead, type TypeAhead } from "../../../src/controls/drop_down";

const labels = ["Alpha", "★ Blue", "Bright", "blend", "Cyan"];

describe("the drop-down's keys", () => {
  it.each([
    ["ArrowDown", 4, 5, 4],
    ["ArrowDown", 2, 5, 3],
    ["ArrowUp", 0, 5, 0],
    ["Home", 3, 10, 0],
    ["End", 1, 10, 9],
    ["PageDown", 0, 10, 8],
    ["PageDown", 5, 10, 9],
    ["PageUp", 5, 10, 0],
    ["x", 3, 10, null],
    ["ArrowDown", 0, 0, null],
  ])("%s from %d of %d goes to %j", (key, from, count, to) => {
    expect(nextActive(key, from, count)).toBe(to);
  });
});

describe("type-ahead", () => {
  it("b twice steps to the second option beginning with b, past a leading star", () => {
    const search: TypeAhead = { text: "", at: -Infinity };
    const first = typeAhead(search, "b", 0, 0, labels);
    const second = typeAhead(search, "b", 100, first!, labels);
    expect([first, second]).toEqual([1, 2]);
  });

  it("b then l finds the first label beginning with bl", () => {
    const search: TypeAhead = { text: "", at: -Infinity };
    const first = typeAhead(search, "b", 0, 0, labels);
    expect(typeAhead(search, "l", 100, first!, labels)).toBe(1);
    expect(typeAhead(search, "e", 200, 1, labels)).toBe(3);
  });

  it("starts afresh after 700 ms and wraps around", () => {
    const search: TypeAhead = { text: "", at: -Infinity };
    typeAhead(search, "c", 0, 0, labels);
    expect(typeAhead(search, "a", 701, 4, labels)).toBe(0);
    expect(search.text).toBe("a");
  });
});
