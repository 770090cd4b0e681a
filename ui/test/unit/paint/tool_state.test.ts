import { describe, expect, it } from "vitest";
import { createToolState, loadOptions, TOOLS_KEY } from "../../../src/paint/tool_state";
import { deselect, inverse, selectAll } from "../../../src/paint/selection";
import { ManualTimers } from "../client/flow_harness";

function memory(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  let writes = 0;
  return {
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => {
      writes++;
      data.set(k, v);
    },
    writes: () => writes,
    data,
  };
}

describe("tool state", () => {
  it("loads stored options over the defaults; the pencil mode is always draw; a wrong type reads as the default", () => {
    const o = loadOptions(JSON.stringify({ brush: 5, pencilMode: "spray", mirror: 3, extra: "kept", warp: { tones: 5 } }));
    expect(o.brush).toBe(5);
    expect(o.pencilMode).toBe("draw");
    expect(o.mirror).toBe("none");
    expect(o.extra).toBe("kept");
    expect((o.warp as Record<string, unknown>).tones).toBe(5);
    expect((o.warp as Record<string, unknown>).style).toBe("arc");
    expect(loadOptions("{not json").brush).toBe(1);
  });

  it("loads each fill style over its owner's default; a stored 65 × 1 tile is the empty tile; setFill merges", () => {
    const o = loadOptions(JSON.stringify({
      fills: { pencil: { kind: "tile", tile: { w: 65, h: 1, pix: "0".repeat(65) } }, fill: { kind: "shade", pattern: { scale: 3 } } },
    }));
    const fills = o.fills as Record<string, { kind: string; tile: { w: number }; pattern: { scale: number; rows: string[] } }>;
    expect(fills.pencil).toMatchObject({ kind: "tile", tile: { w: 0 } });
    expect(fills.fill).toMatchObject({ kind: "shade", pattern: { scale: 3, rows: ["#.", ".#"] } });
    expect(fills.gradient).toMatchObject({ kind: "linear", rampColors: true });
    const timers = new ManualTimers();
    const tools = createToolState({ storage: null, setTimer: timers.setTimer, clearTimer: timers.clearTimer });
    tools.setFill("pencil", { level: 0.75 });
    expect(tools.get().fills.pencil).toMatchObject({ kind: "pattern", level: 0.75, dither: "bayer4" });
  });

  it("writes five quick changes once, without the keys that are not options", () => {
    const storage = memory({ [TOOLS_KEY]: JSON.stringify({ extra: 1 }) });
    const timers = new ManualTimers();
    const tools = createToolState({ storage, setTimer: timers.setTimer, clearTimer: timers.clearTimer });
    for (let n = 2; n <= 6; n++) tools.setOptions({ brush: n });
    timers.advance(299);
    expect(storage.writes()).toBe(0);
    timers.advance(1);
    expect(storage.writes()).toBe(1);
    const saved = JSON.parse(storage.data.get(TOOLS_KEY)!);
    expect(saved.brush).toBe(6);
    expect("extra" in saved).toBe(false);
    expect("tool" in saved).toBe(false);
  });

  it("choosing the active tool does nothing; a refused tool stays unselected", () => {
    const timers = new ManualTimers();
    const tools = createToolState({ storage: null, setTimer: timers.setTimer, clearTimer: timers.clearTimer });
    let cancelled = 0;
    tools.setHooks({ refusal: (id) => (id === "fill" ? "Not in this build yet." : null), beforeChange: () => cancelled++ });
    expect(tools.setTool("pencil")).toBeNull();
    expect(cancelled).toBe(0);
    expect(tools.setTool("fill")).toBe("Not in this build yet.");
    expect(tools.get().tool).toBe("pencil");
    expect(tools.setTool("eraser")).toBeNull();
    expect([tools.get().tool, cancelled]).toEqual(["eraser", 1]);
  });

  it("selects all, the inverse and nothing", () => {
    const timers = new ManualTimers();
    const tools = createToolState({ storage: null, setTimer: timers.setTimer, clearTimer: timers.clearTimer });
    selectAll(tools, 2, 2);
    expect([...tools.get().sel.mask!]).toEqual([1, 1, 1, 1]);
    tools.setSel({ mask: Uint8Array.from([1, 0, 0, 1]) });
    inverse(tools, 2, 2);
    expect([...tools.get().sel.mask!]).toEqual([0, 1, 1, 0]);
    deselect(tools);
    expect(tools.get().sel.mask).toBeNull();
    expect(tools.get().selVersion).toBe(4);
  });
});
