import { describe, expect, it } from "vitest";
import { LINE_BACKGROUND_FLAG, NO_EDIT } from "../../../src/engine/document";
import { createBrushState } from "../../../src/paint/brush";
import { useSelectionAsBrush } from "../../../src/paint/brush_actions";
import { clearSelection, fillWithSecondary } from "../../../src/paint/edit_actions";
import { PASTE_DROPPED, PIECE_WENT_BACK } from "../../../src/paint/floating_piece";
import { toolContext } from "../tools/tool_context";
import { rectMask } from "../../../src/paint/selection_masks";
import { writeTransformPrefs, XFORM_KEY } from "../../../src/paint/transform_prefs";
import { settle } from "../client/flow_harness";
import { floating } from "./floating_harness";
import { drawn, picture, settingsFor } from "./pictures";

/** Local storage for the transform choices, as the page has it. */
function withStorage(): Map<string, string> {
  const items = new Map<string, string>();
  (globalThis as { localStorage?: unknown }).localStorage = {
    getItem: (k: string) => items.get(k) ?? null,
    setItem: (k: string, v: string) => void items.set(k, v),
    removeItem: (k: string) => void items.delete(k),
  };
  return items;
}

describe("lifting and placing", () => {
  it("shows the lifted piece as the edit it would make: its holes cleared, its pixels where it floats", async () => {
    const { tools, pieces, store } = await floating("hires", drawn(["1111", "1221", "1111"]));
    tools.setOptions({ clearTo: "secondary", cellMode: "allow" });
    store.set({ secondary: 5 });
    tools.setSel({ mask: rectMask(4, 3, [1, 1], [2, 1]) });
    expect(pieces.liftSelection()).toBe(true);
    expect(tools.get().sel.mask).toBe(null);
    pieces.movePiece(2, 0);
    expect([...pieces.shownEdit()!].sort((a, b) => a[0] - b[0])).toEqual([[2, 2], [3, 2], [5, 5], [6, 5]]);
    // The see-through colour isn't painted.
    tools.setOptions({ transparent: 2 });
    expect([...pieces.shownEdit()!].sort((a, b) => a[0] - b[0])).toEqual([[5, 5], [6, 5]]);
  });

  it("a pixel tied to its line's background takes the background of the line it lands on", async () => {
    const pic = picture(4, 16, () => 0, { layer: new Uint8Array(64).fill(NO_EDIT), bgmark: new Uint8Array(64) });
    pic.layer[0] = 6;
    pic.bgmark![0] = LINE_BACKGROUND_FLAG;
    pic.shown[0] = 6;
    const { flow, store, tools, pieces, paints } = await floating("koala", pic);
    const doc = store.get().doc!;
    store.set({ doc: { ...doc, settings: settingsFor("koala", { lines: { bg: [6, ...new Array(8).fill(null), 11], border: [] } }) } });
    tools.setOptions({ cellMode: "allow", clearTo: "conversion" });
    tools.setSel({ mask: rectMask(4, 16, [0, 0], [0, 0]) });
    pieces.liftSelection();
    pieces.movePiece(0, 9);
    await pieces.placePiece();
    await settle();
    expect(flow.engine.ofName("paint")).toHaveLength(1);
    expect(paints()[0]!.pixels.get(9 * 4)).toBe(LINE_BACKGROUND_FLAG | 11);
    expect(paints()[0]!.pixels.get(0)).toBe(NO_EDIT);
    expect(tools.get().sel.mask?.[9 * 4]).toBe(1);
  });

  it("is placed before whatever reads the picture as a whole", async () => {
    const { store, tools, pieces, paints } = await floating("hires", drawn(["1111", "1221"]));
    tools.setOptions({ cellMode: "allow" });
    tools.setSel({ mask: rectMask(4, 2, [1, 1], [2, 1]) });
    pieces.liftSelection(true);
    expect(store.hasPendingPieces()).toBe(true);
    await store.placePendingPieces();
    expect(pieces.floating()).toBe(false);
    expect(paints().map((p) => p.label)).toEqual(["Duplicate"]);
  });
});

describe("clearing, reverting and picking up a floating piece", () => {
  it("Clear paints a lifted piece's holes as one step Clear; the piece and the selection go", async () => {
    const { flow, store, tools, reports, pieces, paints } = await floating("hires", drawn(["1111", "1221"]));
    tools.setOptions({ clearTo: "secondary", cellMode: "allow" });
    store.set({ secondary: 5 });
    tools.setSel({ mask: rectMask(4, 2, [1, 1], [2, 1]) });
    pieces.liftSelection();
    await clearSelection({ store, tools, reports, pieces });
    await settle();
    expect(paints()).toEqual([{ label: "Clear", pixels: new Map([[5, 5], [6, 5]]) }]);
    expect(tools.get().sel).toEqual({ mask: null, float: null });
    expect(flow.engine.ofName("paint")).toHaveLength(1);
  });

  it("Fill with secondary recolours the piece where it floats, painting nothing yet", async () => {
    const { store, tools, reports, pieces, paints } = await floating("hires", drawn(["1111", "1221"]));
    store.set({ secondary: 9 });
    tools.setSel({ mask: rectMask(4, 2, [1, 0], [2, 1]) });
    pieces.liftSelection();
    await fillWithSecondary({ store, tools, reports, pieces });
    expect(Array.from(pieces.current()!.pix)).toEqual([9, 9, 9, 9]);
    expect(paints()).toEqual([]);
  });

  it("a piece picked up as the brush goes back where it was, and says so", async () => {
    const { store, tools, reports, pieces } = await floating("hires", drawn(["1111", "1221"]));
    const mask = rectMask(4, 2, [1, 1], [2, 1]);
    tools.setSel({ mask });
    pieces.liftSelection();
    const brush = createBrushState();
    const ctx = { ...toolContext(store, tools, brush), reports, pieces };
    expect(useSelectionAsBrush(ctx)).toBe(true);
    expect(brush.get().custom).toEqual({ w: 2, h: 1, pix: Uint8Array.from([2, 2]) });
    expect(tools.get().sel).toEqual({ mask: null, float: null });
    expect(store.get().message?.text).toBe(
      "Brush: 2 × 1 pixels (Pencil). The piece is back where it was. Edit ▸ Brush ▸ Usual brush goes back to the square or round one.",
    );
  });
});

describe("transforms and their history", () => {
  it("keeps the turned piece's centre, and undoes after a move where the piece is now", async () => {
    withStorage();
    const { tools, pieces } = await floating("hires", picture(20, 20, (x, y) => (x + y) % 3));
    tools.setSel({ mask: rectMask(20, 20, [4, 6], [9, 7]) });
    pieces.turnPiece();
    const turned = pieces.current()!;
    expect([turned.x, turned.y, turned.w, turned.h]).toEqual([6, 4, 2, 6]);
    pieces.movePiece(10, 10);
    pieces.flipPiece(true);
    expect([pieces.current()!.x, pieces.current()!.y]).toEqual([10, 10]);
    expect(pieces.undoTitle()).toBe("Undo Flip horizontally");
    pieces.undo();
    pieces.undo();
    expect(pieces.current()!).toMatchObject({ x: 8, y: 12, w: 6, h: 2 });
    expect(pieces.undoTitle()).toBe("Undo: put the floating piece back");
    expect(pieces.redoTitle()).toBe("Redo Rotate 90° clockwise");
  });

  it("refuses a size above 1,024 and changes nothing", async () => {
    const { store, tools, pieces } = await floating("hires", picture(8, 8, () => 1));
    tools.setSel({ mask: rectMask(8, 8, [0, 0], [4, 4]) });
    pieces.liftSelection();
    const before = pieces.current();
    pieces.scalePiece(1025, 10);
    expect(store.get().message).toMatchObject({ text: "That would be 1025 × 10: a floating piece can be at most 1024 pixels each way.", kind: "error" });
    expect(pieces.current()).toBe(before);
    pieces.scalePiece(1024, 10);
    expect(pieces.current()!.w).toBe(1024);
  });

  it("halves 7 × 7 lifted pixels to 4 × 4 by 2 × 2 blocks", async () => {
    withStorage();
    writeTransformPrefs({ down: "detail" });
    const { tools, pieces } = await floating("hires", picture(9, 9, (x, y) => (x === 3 && y === 3 ? 7 : 1)));
    tools.setSel({ mask: rectMask(9, 9, [1, 1], [7, 7]) });
    pieces.scaleDown();
    const half = pieces.current()!;
    expect([half.w, half.h]).toEqual([4, 4]);
    // Detail keeps the lone 7 of its block.
    expect(half.pix.filter((v) => v === 7)).toHaveLength(1);
    expect(pieces.summary()).toMatchObject({ w: 4, h: 4, srcW: 7, srcH: 7, angle: 0 });
  });
});

describe("outline and drop shadow", () => {
  it("outlines a piece around what is on it, and says what the outline of a solid box does", async () => {
    withStorage().delete(XFORM_KEY);
    const { store, tools, pieces } = await floating("hires", drawn(["0000", "0330", "0000"]));
    store.set({ secondary: 9, init: { ...store.get().init!, color_names: ["black", "white", "red", "cyan"] } });
    tools.setOptions({ cellMode: "allow" });
    tools.setSel({ mask: rectMask(4, 3, [0, 0], [3, 2]) });
    pieces.liftSelection();
    await pieces.outline();
    expect(pieces.current()!.w).toBe(6);
    expect(store.get().message?.text).toBe(
      "The outline goes around the whole box: set See-through to black (the color around it) to outline only what's on it.",
    );
    pieces.undo();
    tools.setOptions({ transparent: 0 });
    await pieces.outline();
    const piece = pieces.current()!;
    expect(piece.pix.filter((v) => v === 9)).toHaveLength(10);
  });

  it("a shadow without offset is refused; an outline of the whole picture changes nothing and says so", async () => {
    withStorage();
    writeTransformPrefs({ shadowDx: 0, shadowDy: 0 });
    const { store, tools, pieces, paints } = await floating("hires", drawn(["0000", "0330"]));
    tools.setSel({ mask: new Uint8Array(8).fill(1) });
    await pieces.shadow();
    expect(store.get().message).toMatchObject({ text: "The shadow has no offset (Shadow ▾ sets it).", kind: "error" });
    await pieces.outline();
    expect(store.get().message?.text).toBe("No outline: the selection holds nothing but the see-through color, or it is the whole picture.");
    expect(paints()).toHaveLength(0);
  });

  it("an outline of a selection is one paint within the selection's reach, and the outline joins the selection", async () => {
    withStorage().delete(XFORM_KEY);
    const { store, tools, pieces, paints } = await floating("hires", drawn(["00000", "00300", "00000"]));
    store.set({ secondary: 1 });
    tools.setSel({ mask: rectMask(5, 3, [2, 1], [2, 1]) });
    await pieces.outline();
    await settle();
    expect(paints().map((p) => [p.label, p.pixels.size])).toEqual([["Outline", 8]]);
    expect(tools.get().sel.mask!.reduce((n, v) => n + v, 0)).toBe(9);
  });
});

describe("changes of the picture", () => {
  it("a change of format sends a lifted piece back, and drops a pasted one", async () => {
    const { store, tools, pieces } = await floating("hires", picture(8, 8, () => 1));
    const mask = rectMask(8, 8, [0, 0], [2, 2]);
    tools.setSel({ mask });
    pieces.liftSelection();
    const doc = store.get().doc!;
    store.set({ doc: { ...doc, settings: settingsFor("koala") } });
    expect(pieces.floating()).toBe(false);
    expect(tools.get().sel.mask).toBe(mask);
    expect(store.get().message?.text).toBe(PIECE_WENT_BACK);

    pieces.floatPaste({ x: 2, y: 2, w: 1, h: 1, pix: Uint8Array.of(3) });
    store.set({ doc: { ...store.get().doc!, settings: settingsFor("hires") } });
    expect(pieces.floating()).toBe(false);
    expect(store.get().message?.text).toBe(PASTE_DROPPED);
  });
});
