import { describe, expect, it } from "vitest";
import { defaultOptions } from "../../../../src/paint/tool_state";
import { fontGroups, previewSample, searchPlaceholder } from "../../../../src/tools/text/font_list";
import { createTextDrawings, nextSize, sizeSent, textArgs, wheelSize, type TextOptions } from "../../../../src/tools/text/text_drawing";
import { ManualTimers } from "../../client/flow_harness";

const options = (over: Partial<TextOptions> = {}): TextOptions => ({ ...(defaultOptions().text as unknown as TextOptions), ...over });

describe("what the Text tool asks for", () => {
  it("sends a built-in font's height times its scale, another font's size", () => {
    expect(sizeSent(options({ font: "builtin:3x5" }))).toBe(10);
    expect(sizeSent(options({ font: "builtin:8x8" }))).toBe(8);
    expect(sizeSent(options({ font: "builtin:8x8", scales: { "builtin:8x8": 3 } }))).toBe(24);
    expect(sizeSent(options({ font: "/usr/share/fonts/DejaVuSans.ttf", size: 16 }))).toBe(16);
  });

  it("turns backslash and n into a new line, and asks for the outlines", () => {
    expect(textArgs(options({ text: "A\\nB" }), [2, 1])).toEqual({ text: "A\nB", font: "builtin:8x8", size: 8, spacing: 0, bold: false, px: [2, 1], shape: true });
  });

  it("Alt+wheel steps an installed font's size by the steps, at least 4, and a built-in's scale within 1..4", () => {
    expect(nextSize(16, 1)).toBe(20);
    expect(nextSize(5, -1)).toBe(4);
    expect(nextSize(4, -1)).toBe(4);
    expect([nextSize(8, 1), nextSize(32, 1), nextSize(40, -1), nextSize(200, 1)]).toEqual([10, 40, 32, 200]);
    expect(wheelSize(options({ font: "x.ttf", size: 4 }), -1)).toBe(null);
    expect(wheelSize(options({ font: "builtin:3x5" }), 1)).toEqual({ scales: { "builtin:3x5": 3, "builtin:8x8": 1 } });
    expect(wheelSize(options({ font: "builtin:8x8" }), -1)).toBe(null);
  });
});

describe("the drawings", () => {
  function harness() {
    const timers = new ManualTimers();
    const replies: { args: unknown; resolve: (w: number) => void }[] = [];
    const drawn: number[] = [];
    const drawings = createTextDrawings({
      draw: (args) => new Promise((resolve) => replies.push({ args, resolve: (w) => resolve({ json: { w, h: 1 }, bytes: new Uint8Array(w) }) })),
      fonts: () => Promise.reject(new Error("no")),
      setTimer: timers.setTimer,
      clearTimer: timers.clearTimer,
      drawn: (d) => void drawn.push(d.w),
      warn: () => undefined,
    });
    return { timers, replies, drawn, drawings };
  }

  it("waits 120 ms, sends one request a key, and drops a late reply of an older request", async () => {
    const { timers, replies, drawn, drawings } = harness();
    drawings.ask(options({ text: "A" }), [1, 1]);
    drawings.ask(options({ text: "AB" }), [1, 1]);
    timers.advance(119);
    expect(replies).toHaveLength(0);
    timers.advance(1);
    expect(replies.map((r) => (r.args as { text: string }).text)).toEqual(["AB"]);
    drawings.ask(options({ text: "AB" }), [1, 1]);
    drawings.ask(options({ text: "ABC" }), [1, 1], 0);
    timers.advance(0);
    expect(replies).toHaveLength(2);
    replies[1]!.resolve(3);
    await Promise.resolve();
    await Promise.resolve();
    replies[0]!.resolve(2);
    await Promise.resolve();
    await Promise.resolve();
    expect(drawn).toEqual([3]);
    expect(drawings.current(options({ text: "ABC" }), [1, 1])?.w).toBe(3);
    expect(drawings.current(options({ text: "AB" }), [1, 1])).toBe(null);
  });

  it("a failed font list leaves the two built-in fonts", async () => {
    expect((await harness().drawings.fonts()).map((f) => f.id)).toEqual(["builtin:8x8", "builtin:3x5"]);
  });
});

describe("the font picker's list", () => {
  const fonts = [
    { id: "builtin:8x8", name: "8 × 8 C64 style (built in)" },
    { id: "a", name: "DejaVu Sans" },
    { id: "b", name: "Press Start 2P" },
    { id: "c", name: "Pixel Operator Bold" },
    { id: "d", name: "Eight Bit Wonder" },
    { id: "e", name: "Some 8-bit font" },
    { id: "f", name: "Dosis" },
  ];

  it("groups built-in, pixel and installed fonts, and every word of the search must occur", () => {
    expect(fontGroups(fonts, "").map((g) => [g.label, g.fonts.map((f) => f.id)])).toEqual([
      ["Built in", ["builtin:8x8"]],
      ["Pixel fonts", ["b", "c", "e"]],
      ["Installed", ["a", "d", "f"]],
    ]);
    expect(fontGroups(fonts, "  bold  PIXEL").map((g) => g.fonts.map((f) => f.id))).toEqual([["c"]]);
    expect(fontGroups(fonts, "nothing")).toEqual([]);
    const many = Array.from({ length: 450 }, (_, k) => ({ id: `f${k}`, name: `Face ${k}` }));
    expect(fontGroups(many, "")[0]!.fonts).toHaveLength(400);
  });

  it("says the count and samples the first line", () => {
    expect(searchPlaceholder(1234)).toBe(`Search ${(1234).toLocaleString()} fonts`);
    expect(previewSample("  Hello\\nWorld")).toBe("Hello");
    expect(previewSample("   ")).toBe("AaBbCc 123");
    expect(previewSample("x".repeat(30))).toBe("x".repeat(24));
  });
});
