import { describe, expect, it } from "vitest";
import { addAtEnd, canRemove, changedRamp, darkTextOn, editorHint, moveTo, putAt, removeAt, swatchTitle } from "../../../../src/panels/ramps/editor_rules";
import { defaultRampsWindow, readRampsWindow } from "../../../../src/panels/ramps/window_state";

describe("the ramp editor's rules", () => {
  it("every change goes through one road: empty becomes the primary alone, the same ramp changes nothing", () => {
    expect(changedRamp([0, 6, 14], [], 7)).toEqual([7]);
    expect(changedRamp([0, 6, 14], [0, 6, 14], 7)).toBeNull();
    expect(changedRamp([7], [], 7)).toBeNull();
    expect(changedRamp([0, 6], [6, 0], 7)).toEqual([6, 0]);
  });

  it("moves, puts, removes and adds; removing is offered above one colour, adding stops at 32", () => {
    const ramp = [0, 6, 14, 3, 1];
    expect(moveTo(ramp, 0, 4)).toEqual([6, 14, 3, 1, 0]);
    expect(moveTo(ramp, 4, 1)).toEqual([0, 1, 6, 14, 3]);
    expect(moveTo(ramp, 9, 1)).toEqual(ramp);
    expect(putAt(ramp, 2, 7)).toEqual([0, 6, 7, 3, 1]);
    expect(removeAt(ramp, 0)).toEqual([6, 14, 3, 1]);
    expect(canRemove([5])).toBe(false);
    expect(canRemove([5, 5])).toBe(true);
    const full = Array.from({ length: 32 }, (_, i) => i % 16);
    expect(addAtEnd(full, 1)).toEqual(full);
    expect(addAtEnd([0], 1)).toEqual([0, 1]);
  });

  it("swatch titles and hints with and without a second pick", () => {
    expect(swatchTitle(6, "blue", null, true)).toBe(
      "6 blue\nClick: make it the primary color · right-click: make it the secondary · Shift+click: put the primary here · drag: move it · ×: remove it",
    );
    expect(swatchTitle(6, "blue", "not here", false)).toBe(
      "6 blue: not here\nClick: make it the primary color · right-click or ×: remove it · Shift+click: put the primary here · drag: move it",
    );
    expect(editorHint(false)).toBe("Click a color to make it the primary · Shift+click puts the primary there · drag to move it · × removes it.");
    expect(editorHint(true)).toBe("Click: primary · right-click: secondary · Shift+click: put the primary here · drag to move · ×: remove");
    expect(darkTextOn([255, 255, 255])).toBe(true);
    expect(darkTextOn([150, 150, 150])).toBe(false);
  });
});

describe("the Ramps window's stored state", () => {
  it.each([
    ["nothing", null, defaultRampsWindow()],
    ["unreadable text", "{", defaultRampsWindow()],
    ["colours out of range only", JSON.stringify({ ramp: [20, -1] }), defaultRampsWindow()],
    ["a partly good ramp", JSON.stringify({ ramp: [20, 3, 1.5, 7] }), { ...defaultRampsWindow(), ramp: [3, 7] }],
    ["a ramp of 40", JSON.stringify({ ramp: Array(40).fill(2) }), { ...defaultRampsWindow(), ramp: Array(32).fill(2) }],
    ["wrong types", JSON.stringify({ open: 1, x: "5", from: 3, fromSaved: "true" }), defaultRampsWindow()],
    ["its own fields", JSON.stringify({ open: true, x: 40, y: 90, edit: true, from: "Sky", fromSaved: true }), { ...defaultRampsWindow(), open: true, x: 40, y: 90, edit: true, from: "Sky", fromSaved: true }],
  ])("reads %s", (_, text, fields) => {
    expect(readRampsWindow(text)).toEqual(fields);
  });

  it("defaults to the Blue ramp, closed, at 16, 72", () => {
    expect(defaultRampsWindow()).toEqual({ open: false, x: 16, y: 72, edit: false, ramp: [0, 6, 14, 3, 1], from: "Blue", fromSaved: false });
  });
});
