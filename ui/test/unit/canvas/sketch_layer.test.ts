import { describe, expect, it } from "vitest";
import { createSketchSettings, readSketch, sketchBackground, sketchPixels, SKETCH_KEY } from "../../../src/canvas/sketch_layer";

describe("the sketch layer's settings", () => {
  it.each([
    ["nothing stored", null, { color: "#40e0ff", opacity: 0.8, under: false }],
    ["unreadable", "{", { color: "#40e0ff", opacity: 0.8, under: false }],
    ["a colour in any case", JSON.stringify({ color: "#FFe030" }), { color: "#FFe030" }],
    ["a colour that is not six digits", JSON.stringify({ color: "#fff" }), { color: "#40e0ff" }],
    ["an opacity above 1", JSON.stringify({ opacity: 3 }), { opacity: 1 }],
    ["an opacity of 0", JSON.stringify({ opacity: 0 }), { opacity: 0.1 }],
    ["an opacity as text", JSON.stringify({ opacity: "0.5" }), { opacity: 0.8 }],
    ["under", JSON.stringify({ under: true, draw: true, show: false }), { under: true, draw: false, show: true }],
  ])("read from %s", (_, text, expected) => {
    expect(readSketch(text)).toMatchObject(expected);
  });

  it("keeps the colour, opacity and under on every change, and nothing else", () => {
    const saved = new Map<string, string>();
    const store = createSketchSettings({ getItem: (k) => saved.get(k) ?? null, setItem: (k, v) => void saved.set(k, v) });
    store.set({ opacity: 0.35, show: false, draw: true });
    expect(JSON.parse(saved.get(SKETCH_KEY)!)).toEqual({ color: "#40e0ff", opacity: 0.35, under: false });
  });
});

describe("the sketch layer's pixels", () => {
  // A 3 × 1 picture: colours 0, 5, 0; the conversion under it 5, 5, 0.
  const pic = (sketch: number[] | null, bg: number | null = null) => ({
    w: 3, h: 1, shown: Uint8Array.from([0, 5, 0]), base: Uint8Array.from([5, 5, 0]), bg,
    sketch: sketch ? Uint8Array.from(sketch) : null,
  });
  const red = [255, 0, 0, 255];
  const none = [0, 0, 0, 0];

  it("is nothing without a sketch plane or a sketch stroke", () => {
    expect(sketchPixels({ pic: pic(null), preview: null, sketchStroke: false, color: "#40e0ff", under: false })).toBeNull();
    expect(sketchPixels({ pic: pic(null), preview: new Map([[0, 3]]), sketchStroke: false, color: "#40e0ff", under: false })).toBeNull();
  });

  it("lays a sketch stroke over the plane: painted pixels in the sketch colour, 255 erasing", () => {
    const out = sketchPixels({ pic: pic([...red, ...red, ...none]), preview: new Map([[1, 255], [2, 7]]), sketchStroke: true, color: "#40e0ff", under: false });
    expect(Array.from(out!)).toEqual([...red, ...none, 0x40, 0xe0, 0xff, 255]);
  });

  it.each([
    // The render's background 0: the sketch stays over pixels 0 and 2.
    ["the render's background", 0, null, [...red, ...none, ...red]],
    // No background: colour 0 is the commonest.
    ["the commonest colour", null, null, [...red, ...none, ...red]],
    // A picture stroke paints pixel 0 in 5 and gives pixel 2 the conversion's 0: only pixel 2 keeps it.
    ["a picture stroke's pixels", 0, new Map([[0, 5], [2, 255]]), [...none, ...none, ...red]],
  ])("under the picture shows only through %s", (_, bg, painting, expected) => {
    const out = sketchPixels({ pic: pic([...red, ...red, ...red], bg), preview: painting, sketchStroke: false, color: "#40e0ff", under: true });
    expect(Array.from(out!)).toEqual(expected);
  });

  it("takes the lowest colour on a tie for the commonest", () => {
    expect(sketchBackground({ bg: null, shown: Uint8Array.from([9, 4, 4, 9]) })).toBe(4);
    expect(sketchBackground({ bg: 11, shown: Uint8Array.from([9, 9]) })).toBe(11);
  });
});
