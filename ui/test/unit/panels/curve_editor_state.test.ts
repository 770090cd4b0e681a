import { describe, expect, it } from "vitest";
import type { CurvePoint } from "../../../src/engine/settings";
import { CurveEditorState, type CurvePhase } from "../../../src/panels/curve_editor_state";

function editor(curve: CurvePoint[] = []) {
  const sent: [CurvePoint[], CurvePhase][] = [];
  const state = new CurveEditorState(curve, (points, phase) => sent.push([points, phase]));
  return { state, sent, phases: () => sent.map((s) => s[1]), last: () => sent.at(-1)?.[0] };
}

const S: CurvePoint[] = [[0, 0], [0.4, 0.5], [0.7, 0.6], [1, 1]];

describe("the curve editor's pointer", () => {
  it("a drag on an empty curve sends a three-point list, started, merged and settled", () => {
    const e = editor();
    e.state.press(0.5, 0.52, 0);
    e.state.move(0.5, 0.6);
    e.state.move(0.52, 0.7);
    e.state.release();
    expect(e.phases()).toEqual(["start", "more", "more", "end"]);
    // Near the curve the new point starts on it.
    expect(e.sent[0]![0]).toEqual([[0, 0], [0.5, 0.5], [1, 1]]);
    expect(e.last()).toEqual([[0, 0], [0.52, 0.7], [1, 1]]);
  });

  it("a press away from the curve adds the point where the pointer is", () => {
    const e = editor();
    e.state.press(0.3, 0.9, 0);
    expect(e.last()).toEqual([[0, 0], [0.3, 0.9], [1, 1]]);
  });

  it("drags a point with its offset kept, stopping 0.01 right of its left neighbour", () => {
    const e = editor(S);
    e.state.press(0.41, 0.51, 0);
    expect(e.sent).toHaveLength(0);
    e.state.move(0.01, 0.51);
    expect(e.last()![1]![0]).toBeCloseTo(0.01, 9);
    expect(e.last()![1]![1]).toBeCloseTo(0.5, 9);
    e.state.release();
    expect(e.phases()).toEqual(["start", "end"]);
  });

  it("a press that moves nothing sends nothing", () => {
    const e = editor(S);
    e.state.press(0.4, 0.5, 0);
    e.state.move(0.4, 0.5);
    e.state.release();
    expect(e.sent).toHaveLength(0);
  });

  it("an inner point dragged well above the box is off the curve until it comes back; released outside, it is gone in one step", () => {
    const e = editor(S);
    e.state.press(0.7, 0.6, 0);
    e.state.move(0.7, 1.09);
    expect(e.last()).toEqual([[0, 0], [0.4, 0.5], [1, 1]]);
    e.state.move(0.7, 0.8);
    expect(e.last()).toEqual([[0, 0], [0.4, 0.5], [0.7, 0.8], [1, 1]]);
    e.state.move(0.7, -0.2);
    e.state.release();
    expect(e.last()).toEqual([[0, 0], [0.4, 0.5], [1, 1]]);
    expect(e.phases()).toEqual(["start", "more", "more", "end"]);
    expect(e.state.selected).toBeNull();
  });

  it("the first point is never taken off, and stops 0.01 short of the second", () => {
    const e = editor(S);
    e.state.press(0, 0, 0);
    e.state.move(0.9, 1.5);
    expect(e.last()![0]).toEqual([0.39, 1]);
    expect(e.last()).toHaveLength(4);
  });

  it("a double-click on empty space adds and removes one point: one merged step that settles", () => {
    const e = editor(S);
    e.state.press(0.55, 0.2, 0);
    e.state.release();
    e.state.press(0.55, 0.2, 100);
    e.state.release();
    e.state.doubleClick(0.55, 0.2, 150);
    expect(e.phases()).toEqual(["start", "end", "end"]);
    expect(e.last()).toEqual(S);
  });

  it("a double-click on an inner point removes it as a step of its own; on an end it does nothing", () => {
    const e = editor(S);
    e.state.doubleClick(0.4, 0.5, 5000);
    expect(e.sent).toEqual([[[[0, 0], [0.7, 0.6], [1, 1]], "once"]]);
    e.state.doubleClick(1, 1, 9000);
    expect(e.sent).toHaveLength(1);
  });

  it("refuses a 17th point", () => {
    const sixteen = Array.from({ length: 16 }, (_, i): CurvePoint => [i / 15, i / 15]);
    const e = editor(sixteen);
    e.state.press(0.1, 0.9, 0);
    expect(e.sent).toHaveLength(0);
    expect(e.state.dragging).toBe(false);
  });
});

describe("the curve editor's keys", () => {
  it("Tab steps through the points and lets the focus go past the last", () => {
    const e = editor(S);
    expect(e.state.keyDown("Tab", true)).toBe(false);
    expect([1, 2, 3, 4].map(() => e.state.keyDown("Tab", false))).toEqual([true, true, true, true]);
    expect(e.state.selected).toBe(3);
    expect(e.state.keyDown("Tab", false)).toBe(false);
    expect(e.state.selected).toBeNull();
  });

  it("arrows move the chosen point as one step that ends on the key's release", () => {
    const e = editor(S);
    e.state.keyDown("Tab", false);
    e.state.keyDown("Tab", false);
    e.state.keyDown("ArrowUp", false);
    e.state.keyDown("ArrowUp", true);
    e.state.keyUp("ArrowUp");
    expect(e.phases()).toEqual(["start", "more", "end"]);
    expect(e.last()![1]![1]).toBeCloseTo(0.56, 9);
  });

  it("+ adds halfway across the widest gap, Delete removes an inner point but never an end", () => {
    const e = editor(S);
    e.state.keyDown("+", false);
    expect(e.sent[0]![1]).toBe("once");
    expect(e.last()!.map((p) => p[0])).toEqual([0, 0.2, 0.4, 0.7, 1]);
    expect(e.state.selected).toBe(1);
    e.state.keyDown("Delete", false);
    expect(e.last()).toEqual(S);
    e.state.keyDown("Tab", false);
    e.state.keyDown("Backspace", false);
    expect(e.sent).toHaveLength(2);
  });
});
