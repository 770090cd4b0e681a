import { describe, expect, it } from "vitest";
import { createSliderGesture, sliderChanged } from "../../../src/controls/slider_gesture";

describe("the slider's gesture", () => {
  it("a drag is one unmerged change and the rest merged; the next press starts anew", () => {
    const g = createSliderGesture(() => 0);
    g.pointerDown();
    const drag = [g.change(), g.change(), g.change()];
    g.keyUpOrBlur();
    drag.push(g.change());
    g.pointerUp();
    g.pointerDown();
    expect([...drag, g.change()]).toEqual([false, true, true, true, false]);
  });

  it("with the keyboard each key release starts a new gesture", () => {
    const g = createSliderGesture(() => 0);
    const merges = [g.change(), g.change()];
    g.keyUpOrBlur();
    merges.push(g.change());
    expect(merges).toEqual([false, true, false]);
  });

  it("a double-click reset merges only within 600 ms of the last change", () => {
    let now = 0;
    const g = createSliderGesture(() => now);
    g.change();
    now = 599;
    expect(g.resetMerges()).toBe(true);
    now = 600;
    expect(g.resetMerges()).toBe(false);
  });

  it.each([
    [0.5, undefined, false],
    [0, 0, false],
    [0.000009, 0, false],
    [0.00002, 0, true],
    [100.0005, 100, false],
    [100.002, 100, true],
  ])("value %d against reset %j is changed: %j", (value, def, changed) => {
    expect(sliderChanged(value, def)).toBe(changed);
  });
});
