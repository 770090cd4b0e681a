import { describe, expect, it } from "vitest";
import { selectAll } from "../../../../src/paint/selection";
import { buildEdgeMap, nodeAt, shownLabs } from "../../../../src/tools/magnetic/edge_map";
import { ANCHOR_AT, clickPath, closedOutline, followPointer, startPath } from "../../../../src/tools/magnetic/magnetic_path";
import { pointerAt } from "../../../../src/tools/tool";
import { COLODORE } from "../../../fixtures/colodore";
import { drawn, picture } from "../../paint/pictures";
import { painting } from "../painting";

// A white box in black: pixels 3..8 across, 2..6 down.
const BOX = ["000000000000", "000000000000", "000111111000", "000111111000", "000111111000", "000111111000", "000111111000", "000000000000", "000000000000"];

async function lassoOn(rows: string[], source = false) {
  const pic = drawn(rows, { palette: COLODORE });
  const setup = await painting(pic);
  const asked: string[] = [];
  let answer = { w: 1, h: 1, rgba: new Uint8Array(4) };
  setup.ctx.framedSource = async () => {
    asked.push("framed_preview");
    return answer;
  };
  if (source) setup.flow.store.set({ doc: { ...setup.flow.store.get().doc!, source: { name: "cat.png", path: null, w: 320, h: 200, alpha: false } } });
  setup.flow.store.set({ zoom: 10 });
  setup.tools.setTool("lasso");
  setup.tools.setOptions({ lassoMagnetic: true });
  const [w, h] = [rows[0]!.length, rows.length];
  const at = (fx: number, fy: number) => pointerAt(fx, fy, w, h, 0);
  const click = async (fx: number, fy: number) => {
    setup.router.move(at(fx, fy));
    setup.router.press(at(fx, fy));
    await setup.router.release(at(fx, fy));
  };
  const busy = () => setup.router.current().busy!(setup.ctx);
  const key = (text: string) => setup.router.current().keys!(text, setup.ctx);
  return { ...setup, asked, click, busy, key, at, answer: (a: typeof answer) => void (answer = a) };
}

const ones = (mask: Uint8Array | null) => (mask ? mask.reduce((n, v) => n + v, 0) : 0);

describe("the magnetic lasso", () => {
  it("follows the box's edges between clicks; a click on the start of a path of more than 2 corners closes it and selects the box", async () => {
    const { tools, click, busy } = await lassoOn(BOX);
    await click(3.2, 2.1);
    await click(8.8, 2.3);
    await click(9.1, 6.8);
    await click(3.1, 7.2);
    expect(busy()).toBe(true);
    expect(tools.get().sel.mask).toBeNull();
    await click(3.3, 2.4);
    expect(busy()).toBe(false);
    const mask = tools.get().sel.mask!;
    expect(ones(mask)).toBe(30);
    for (let y = 2; y <= 6; y++) for (let x = 3; x <= 8; x++) expect(mask[y * 12 + x]).toBe(1);
  });

  it("Backspace right after the first click drops the path; Enter closes it; Esc drops it; keys pass by without a path", async () => {
    const { tools, click, busy, key } = await lassoOn(BOX);
    selectAll(tools, 12, 9);
    expect(key("Backspace")).toBe(false);
    await click(3.2, 2.1);
    expect(key("Backspace")).toBe(true);
    expect(busy()).toBe(false);
    await click(3.2, 2.1);
    await click(8.8, 2.3);
    await click(8.9, 6.9);
    // Backspace takes the last click back, the wire grown again from the one before.
    expect(key("Backspace")).toBe(true);
    expect(busy()).toBe(true);
    await click(8.9, 6.9);
    expect(key("Enter")).toBe(true);
    expect(busy()).toBe(false);
    // The way back follows the box's left and top edges: the box again.
    expect(ones(tools.get().sel.mask)).toBe(30);
    await click(3.2, 2.1);
    expect(key("Esc")).toBe(true);
    expect(busy()).toBe(false);
    expect(ones(tools.get().sel.mask)).toBe(30);
  });

  it("a double-click closes the path; one of a single corner selects nothing in mode new", async () => {
    const { tools, click, busy } = await lassoOn(BOX);
    selectAll(tools, 12, 9);
    await click(5.2, 4.1);
    await click(5.3, 4.2);
    expect(busy()).toBe(false);
    expect(tools.get().sel.mask).toBeNull();
  });

  it("a change of format (another size and pixel shape) drops the path at the next press", async () => {
    const { click, flow, ctx, router, tools } = await lassoOn(BOX);
    await click(3.2, 2.1);
    await click(8.8, 2.3);
    flow.store.set({ pic: { ...picture(24, 9, () => 0, { palette: COLODORE, px: [1, 1] }), doc: flow.store.documentGeneration() } });
    router.press(pointerAt(20.2, 1.1, 24, 9, 0));
    await router.release(pointerAt(20.2, 1.1, 24, 9, 0));
    expect(router.current().busy!(ctx)).toBe(true);
    // A single new mark there: Backspace drops it.
    expect(router.current().keys!("Backspace", ctx)).toBe(true);
    expect(router.current().busy!(ctx)).toBe(false);
    expect(tools.get().sel.mask).toBeNull();
  });

  it("asks for the framed source once per picture, and a reply of the picture's size refines the map", async () => {
    const { click, asked, answer, key, tools } = await lassoOn(BOX, true);
    // The source has an edge one column left of the converted one.
    const rgba = new Uint8Array(4 * 12 * 9);
    for (let y = 2; y <= 6; y++) for (let x = 2; x <= 8; x++) rgba.fill(255, 4 * (y * 12 + x), 4 * (y * 12 + x) + 3);
    answer({ w: 12, h: 9, rgba });
    await click(3.2, 2.1);
    await new Promise((resolve) => setTimeout(resolve, 0));
    await click(8.8, 2.3);
    await click(8.9, 6.9);
    expect(asked).toEqual(["framed_preview"]);
    key("Enter");
    // The path followed the source's box, a column wider than the converted one.
    expect(ones(tools.get().sel.mask)).toBe(35);
    await click(5, 5);
    expect(asked).toEqual(["framed_preview"]);
  });

  it("without a source it asks for nothing", async () => {
    const { click, asked } = await lassoOn(BOX);
    await click(3.2, 2.1);
    expect(asked).toEqual([]);
  });
});

describe("a magnetic path", () => {
  const map = (rows: string[], px: [number, number] = [1, 1]) => buildEdgeMap(rows[0]!.length, rows.length, shownLabs(drawn(rows).shown, COLODORE), px);
  const picture0 = { doc: 0, w: 0, h: 0, px: [1, 1] as const };

  it("anchors a live path longer than 64 corners, keeping its last 23 live", () => {
    const long = map(Array(3).fill("0".repeat(120)));
    const path = startPath(picture0, long, "new", 0, 1, 1.5, 0);
    followPointer(path, 110, 1, 1.5);
    expect(path.live.length).toBeLessThanOrEqual(ANCHOR_AT);
    expect(path.marks.length).toBeGreaterThan(1);
    expect(nodeAt(long, path.live[path.live.length - 1]!)).toEqual([110, 1]);
    // Each anchoring leaves 23 corners live; what is left after the last is shorter.
    expect(path.path.length + path.live.length - 1).toBe(111);
  });

  it("closing never crosses the path: the way back enters none of its corners", () => {
    // A flat picture: the cheapest way back would run straight along the path's own corners.
    const flat = map(Array(10).fill("0".repeat(14)));
    const path = startPath(picture0, flat, "new", 2, 5, 1.5, 0);
    for (const [x, y] of [[11, 5], [11, 2]] as const) {
      followPointer(path, x, y, 1.5);
      clickPath(path, x, y, 1.5, 10_000 * (x + y));
    }
    const ring = closedOutline(path);
    const own = new Set(path.path.slice(1, -1).map((n) => nodeAt(flat, n).join(",")));
    const back = ring.slice(path.path.length);
    expect(back.length).toBeGreaterThan(0);
    for (const p of back) expect(own.has(p.join(","))).toBe(false);
  });

  it("with no way back the path as drawn is closed", () => {
    const tiny = map(["00", "00"]);
    const path = startPath(picture0, tiny, "new", 0, 0, 1.5, 0);
    // Corners (0,0) → (1,0) → (1,1) → (0,1) wall the start in.
    for (const [x, y] of [[1, 0], [1, 1], [0, 1]] as const) {
      followPointer(path, x, y, 0.1);
      clickPath(path, x, y, 0.1, 10_000 * (x + y + 1));
    }
    expect(closedOutline(path)).toEqual([[0, 0], [1, 0], [1, 1], [0, 1]]);
  });
});
