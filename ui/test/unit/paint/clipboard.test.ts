import { describe, expect, it } from "vitest";
import { createClipboard, NOTHING_TO_PASTE, type Decoded, type PictureIO } from "../../../src/paint/clipboard";
import { SELECT_FIRST } from "../../../src/paint/edit_actions";
import { piecePixelsRgba } from "../../../src/paint/paste_picture";
import { rectMask } from "../../../src/paint/selection_masks";
import { createPatternGrid } from "../../../src/patterns/pattern_grid";
import { PALETTE } from "../../fixtures/records";
import { settle } from "../client/flow_harness";
import { floating } from "./floating_harness";
import { drawn, picture, pngHeader } from "./pictures";

/** A PNG header of the size; the fake decoder hands back the picture registered for that size. */
const pngOf = pngHeader;

const fileOf = (bytes: Uint8Array) => ({ type: "image/png", arrayBuffer: async () => bytes.slice().buffer });

/** The page's picture handling over pictures made in the test; resampling takes the nearest pixel. */
function fakeIO(pictures: Map<string, Decoded>) {
  const written: Blob[] = [];
  let system: Blob | null = null;
  const io: PictureIO = {
    decode: async (bytes, _type, size) => {
      const v = new DataView(bytes.buffer, bytes.byteOffset);
      const p = pictures.get(`${v.getUint32(16)}x${v.getUint32(20)}`);
      if (!p) throw new Error("undecodable");
      if (!size) return p;
      const rgba = new Uint8Array(4 * size.w * size.h);
      for (let y = 0; y < size.h; y++) {
        for (let x = 0; x < size.w; x++) {
          const at = 4 * (Math.floor((y * p.h) / size.h) * p.w + Math.floor((x * p.w) / size.w));
          rgba.set(p.rgba.subarray(at, at + 4), 4 * (y * size.w + x));
        }
      }
      return { rgba, ...size };
    },
    encodePng: async () => new Blob([new Uint8Array(8)], { type: "image/png" }),
    write: async (png) => void written.push(png),
    read: async () => system,
  };
  return { io, written, setSystem: (b: Blob | null) => (system = b) };
}

/** A picture of w × h RGBA whose colour at (x, y) the function gives. */
function rgbaPicture(w: number, h: number, color: (x: number, y: number) => [number, number, number, number]): Decoded {
  const rgba = new Uint8Array(4 * w * h);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) rgba.set(color(x, y), 4 * (y * w + x));
  return { rgba, w, h };
}

async function setup(format: string, pic = drawn(["11112222", "11112222", "33334444", "33334444"])) {
  const h = await floating(format, pic);
  const pictures = new Map<string, Decoded>();
  const fake = fakeIO(pictures);
  let hover: [number, number] | null = null;
  const clipboard = createClipboard({
    store: h.store, tools: h.tools, reports: h.reports, pieces: h.pieces, grid: createPatternGrid(h.store), send: h.flow.engine.send,
    io: fake.io, hover: () => hover, centre: () => [1, 1], timers: { setTimeout: h.flow.timers.setTimer, clearTimeout: h.flow.timers.clearTimer },
  });
  const said = () => h.store.get().message?.text;
  return { ...h, clipboard, pictures, fake, said, pointAt: (p: [number, number] | null) => (hover = p) };
}

describe("Copy and Cut", () => {
  it("copies the selection's box with 255 outside it, to the clipboard and the system clipboard", async () => {
    const { clipboard, tools, fake, said, paints } = await setup("hires");
    tools.setSel({ mask: rectMask(8, 4, [3, 1], [4, 2]) });
    const mask = tools.get().sel.mask!;
    mask[1 * 8 + 3] = 0;
    await clipboard.copyPiece(false);
    await settle();
    expect(tools.get().clip).toEqual({ w: 2, h: 2, pix: Uint8Array.from([255, 2, 3, 4]), px: [1, 1] });
    expect(fake.written.length).toBe(1);
    expect(said()).toBe("Copied 2 × 2");
    expect(paints()).toEqual([]);
  });

  it("cuts: the selection painted with the Clear-to value as \"Cut\"; a floating piece dropped", async () => {
    const { clipboard, tools, store, said, paints, pieces } = await setup("hires");
    tools.setOptions({ clearTo: "secondary", cellMode: "allow" });
    store.set({ secondary: 9 });
    tools.setSel({ mask: rectMask(8, 4, [0, 0], [1, 0]) });
    await clipboard.copyPiece(true);
    await settle();
    expect(said()).toBe("Cut 2 × 1");
    expect(paints().map((p) => [p.label, [...p.pixels]])).toEqual([["Cut", [[0, 9], [1, 9]]]]);
    tools.setSel({ mask: rectMask(8, 4, [4, 0], [5, 0]) });
    pieces.liftSelection();
    await clipboard.copyPiece(true);
    await settle();
    expect(tools.get().sel.float).toBeNull();
    expect(paints().at(-1)!.label).toBe("Cut");
  });

  it("with nothing selected says so", async () => {
    const { clipboard, said, store } = await setup("hires");
    await clipboard.copyPiece(false);
    expect(said()).toBe(SELECT_FIRST);
    expect(store.get().message?.kind).toBe("error");
  });
});

describe("pasting the clipboard", () => {
  it("with nothing copied says there is nothing to paste", async () => {
    const { clipboard, said, tools } = await setup("hires");
    await clipboard.pasteFromSystem();
    expect(said()).toBe(NOTHING_TO_PASTE);
    expect(tools.get().sel.float).toBeNull();
  });

  it("floats with the Move tool, centred on the pointer and kept inside the picture", async () => {
    const { clipboard, tools, pointAt } = await setup("hires");
    tools.setOptions({ clip: { w: 3, h: 2, pix: new Uint8Array(6).fill(5), px: [1, 1] } });
    pointAt([0, 3]);
    await clipboard.pasteClip();
    const f = tools.get().sel.float!;
    expect([f.x, f.y, f.w, f.h, f.label, f.from]).toEqual([0, 2, 3, 2, "Paste", null]);
    expect(tools.get().tool).toBe("move");
    pointAt([4, 1]);
    await clipboard.pasteClip();
    expect([tools.get().sel.float!.x, tools.get().sel.float!.y]).toEqual([3, 1]);
  });

  it("in another pixel shape keeps its size on the screen and says so", async () => {
    const { clipboard, tools, said } = await setup("hires", picture(8, 4, () => 0, { px: [1, 1] }));
    tools.setOptions({ clip: { w: 2, h: 1, pix: Uint8Array.from([1, 2]), px: [2, 1] } });
    await clipboard.pasteClip();
    const f = tools.get().sel.float!;
    expect([f.w, f.h, [...f.pix]]).toEqual([4, 1, [1, 1, 2, 2]]);
    expect(said()).toBe("Pasted as 4 × 1 (copied as 2 × 1 in another pixel shape), at the same size on the screen. Enter places it.");
  });
});

describe("pasting a picture", () => {
  it("that is the clipboard's own pixels pastes the clipboard in its own shape", async () => {
    const { clipboard, tools, pictures, said } = await setup("hires");
    const pix = Uint8Array.from([1, 255, 2, 3]);
    tools.setOptions({ clip: { w: 2, h: 2, pix, px: [1, 1] } });
    pictures.set("2x2", { rgba: piecePixelsRgba(pix, PALETTE), w: 2, h: 2 });
    await clipboard.pastePicture(fileOf(pngOf(2, 2)));
    expect([...tools.get().sel.float!.pix]).toEqual([...pix]);
    expect(said()).toBe("Pasted 2 × 2");
  });

  it("from elsewhere is fitted and mapped, and says how", async () => {
    const { clipboard, tools, pictures, said } = await setup("hires", picture(8, 4, () => 0, { px: [2, 1] }));
    pictures.set("32x8", rgbaPicture(32, 8, (x) => [...PALETTE[x % 2 ? 7 : 3]!, x === 0 ? 0 : 255] as [number, number, number, number]));
    await clipboard.pastePicture(fileOf(pngOf(32, 8)));
    const f = tools.get().sel.float!;
    expect([f.w, f.h]).toEqual([8, 4]);
    expect(f.pix[0]).toBe(255);
    expect(said()).toBe("Pasted a 32 × 8 picture, fitted to 8 × 4: its colors became the nearest allowed (Dither, in the options bar, changes it). Enter places it.");
    expect(clipboard.pastedPicture()).toBe(true);
  });

  it.each([
    { name: "a 20000 × 20000 header", bytes: pngOf(20000, 20000), reason: "it is 20000 × 20000 pixels, and at most 16384 fit on a side." },
    { name: "a truncated header", bytes: pngOf(5, 5).subarray(0, 19), reason: "its header is cut short." },
    { name: "garbage", bytes: Uint8Array.from([1, 2, 3, 4, 5]), reason: "it isn't a PNG, JPEG, WebP, GIF or BMP picture." },
    { name: "a picture the browser can't decode", bytes: pngOf(7, 7), reason: "the browser couldn't read it." },
  ])("refuses $name with the sentence and changes nothing", async ({ bytes, reason }) => {
    const { clipboard, tools, said, store } = await setup("hires");
    await expect(clipboard.pastePicture(fileOf(bytes))).resolves.toBeUndefined();
    expect(said()).toBe(`That picture couldn't be pasted: ${reason}`);
    expect(store.get().message?.kind).toBe("error");
    expect(tools.get().sel.float).toBeNull();
  });
});

describe("the pasted picture's dither", () => {
  const grey = (w: number, h: number) => rgbaPicture(w, h, (x, y) => [90 + ((x * 7 + y * 13) % 60), 100, 120 - ((x + y) % 40), 255]);

  it("an ordered dither moved a whole period keeps its pixels; by one column it is dithered again", async () => {
    const pic = picture(160, 8, () => 0, { px: [1, 1] });
    const { clipboard, tools, pictures, pieces, flow } = await setup("hires", pic);
    tools.setOptions({ pasteDither: "bayer4", cellMode: "allow" });
    pictures.set("16x8", grey(16, 8));
    await clipboard.pastePicture(fileOf(pngOf(16, 8)));
    await settle();
    const first = tools.get().sel.float!;
    pieces.movePiece(first.x + 64, first.y);
    await settle();
    expect(tools.get().sel.float!.pix).toBe(first.pix);
    pieces.movePiece(first.x + 65, first.y);
    await settle();
    expect(tools.get().sel.float!.pix).not.toBe(first.pix);
    // Ordered dithers need no engine without the cell rule.
    expect(flow.engine.ofName("dither_piece")).toEqual([]);
  });

  it("under the cell rule waits 40 ms, sends the box widened to cells and drops a late answer", async () => {
    const pic = picture(16, 16, () => 0);
    const { clipboard, tools, pictures, pieces, flow } = await setup("koala", pic);
    tools.setOptions({ pasteDither: "floyd", cellMode: "recolor" });
    const answers: ((bytes: Uint8Array) => void)[] = [];
    flow.engine.on("dither_piece", (args) => ({ json: { ms: 1 }, bytes: new Uint8Array((args.w as number) * (args.h as number)).fill(answers.push(() => undefined)) }));
    pictures.set("6x6", grey(6, 6));
    await clipboard.pastePicture(fileOf(pngOf(6, 6)));
    await settle();
    expect(flow.engine.ofName("dither_piece")).toEqual([]);
    flow.timers.advance(40);
    await settle();
    const sent = flow.engine.ofName("dither_piece");
    expect(sent.length).toBe(1);
    const f = tools.get().sel.float!;
    const args = sent[0]!.args as { w: number; h: number; cells: unknown };
    expect(args.w % 4).toBe(0);
    expect(args.h % 8).toBe(0);
    const states = [...sent[0]!.body!.subarray(12 * args.w * args.h, 13 * args.w * args.h)];
    expect(new Set(states)).toEqual(new Set([0, 1, 2].filter((s) => states.includes(s))));
    expect(states.filter((s) => s === 1).length).toBe(36);
    expect(states).toContain(2);
    // The answer (all colour 1) became the piece's pixels.
    expect([...tools.get().sel.float!.pix].every((v) => v === 1)).toBe(true);
    // Moved while a request waits: the move's own request replaces it; an answer for another place is dropped.
    pieces.movePiece(f.x + 1, f.y);
    await settle();
    flow.timers.advance(39);
    pieces.movePiece(f.x + 2, f.y);
    await settle();
    flow.timers.advance(39);
    await settle();
    expect(flow.engine.ofName("dither_piece").length).toBe(1);
    flow.timers.advance(1);
    await settle();
    expect(flow.engine.ofName("dither_piece").length).toBe(2);
    expect([...tools.get().sel.float!.pix].every((v) => v === 2)).toBe(true);
  });

  it("a hand dither asks the engine at each new phase and takes a kept answer back at once for a phase it had", async () => {
    const pic = picture(64, 16, () => 0, { px: [1, 1] });
    const { clipboard, tools, pictures, pieces, flow } = await setup("hires", pic);
    tools.setOptions({ pasteDither: "hand", cellMode: "allow" });
    let n = 0;
    flow.engine.on("dither_piece", (args) => ({ json: { ms: 1 }, bytes: new Uint8Array((args.w as number) * (args.h as number)).fill(++n) }));
    pictures.set("8x4", grey(8, 4));
    await clipboard.pastePicture(fileOf(pngOf(8, 4)));
    await settle();
    const asked = () => flow.engine.ofName("dither_piece");
    expect(asked().length).toBe(1);
    expect(asked()[0]!.args).toMatchObject({ method: "hand2", amount: 1, simplify: 0.5 });
    const f = tools.get().sel.float!;
    expect([...f.pix].every((v) => v === 1)).toBe(true);
    // Four pixels on: the same phase, nothing asked.
    pieces.movePiece(f.x + 4, f.y);
    await settle();
    expect(asked().length).toBe(1);
    pieces.movePiece(f.x + 5, f.y);
    await settle();
    expect(asked().length).toBe(2);
    expect([...tools.get().sel.float!.pix].every((v) => v === 2)).toBe(true);
    // Back to the first phase: the engine's answer for it, kept, at once.
    pieces.movePiece(f.x + 8, f.y);
    await settle();
    expect(asked().length).toBe(2);
    expect([...tools.get().sel.float!.pix].every((v) => v === 1)).toBe(true);
  });
});
