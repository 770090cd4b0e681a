import { describe, expect, it } from "vitest";
import { createCanvasState } from "../../../src/canvas/canvas_state";
import type { Pic } from "../../../src/client/picture";
import type { Pin } from "../../../src/engine/settings";
import type { ReportSprite, SpriteBitmapReport } from "../../../src/engine/shell";
import {
  addPin, dragBlocked, dragZone, landing, newZone, normaliseZone, pinAll, pinSprite, unpinSprite, zoneGrip, MOVE_GRIP,
} from "../../../src/tools/sprite_pins";
import { deleteChosen, dragGhost, edgeBand, placeSprites, spriteScene, spriteState, spritesTool } from "../../../src/tools/sprites";
import { pointerAt } from "../../../src/tools/tool";
import { settle } from "../client/flow_harness";
import { picture, settingsFor, withReport } from "../paint/pictures";
import { painting } from "./painting";
import { formatRow } from "../../fixtures/formats";
import { renderJson, renderPlanes, stateReply } from "../../fixtures/records";

const sprite = (s: Partial<ReportSprite>): ReportSprite => ({ x: 0, y: 0, kind: "hires", own: 3, pin: null, slot: null, ...s });
const pin = (p: Partial<Pin>): Pin => ({ x: 0, y: 0, kind: "auto", own: null, id: 1, ...p });

describe("the pin list", () => {
  it("adds with the next id, pins an auto-placed sprite with its kind and colour, and changes a pin in place", () => {
    const pins = [pin({ id: 4 }), pin({ id: 2, x: 40 })];
    expect(addPin([], 10, 20)).toEqual([{ x: 10, y: 20, kind: "auto", own: null, id: 1 }]);
    expect(addPin(pins, 10, 20)[2]!.id).toBe(5);
    expect(pinSprite(pins, sprite({ x: 8, y: 9, kind: "mc", own: 7 }), { x: 12 })[2]).toEqual({ x: 12, y: 9, kind: "mc", own: 7, id: 5 });
    const moved = pinSprite(pins, sprite({ pin: 1 }), { x: 50, y: 3 });
    expect(moved).toHaveLength(2);
    expect(moved[1]).toEqual({ x: 50, y: 3, kind: "auto", own: null, id: 2 });
    expect(unpinSprite(pins, sprite({ pin: 0 }))).toEqual([pins[1]]);
    expect(unpinSprite(pins, sprite({}))).toEqual(pins);
  });

  it("pins every sprite in report order: pinned ones keep their pin, the others count up from the largest id", () => {
    const pins = [pin({ id: 3, kind: "hires", own: 2 })];
    const all = pinAll(pins, [sprite({ x: 2, kind: "mc", own: 9 }), sprite({ x: 30, pin: 0, kind: "hires", own: 5 }), sprite({ x: 60 })]);
    expect(all).toEqual([
      { x: 2, y: 0, kind: "mc", own: 9, id: 4 },
      { x: 30, y: 0, kind: "hires", own: 2, id: 3 },
      { x: 60, y: 0, kind: "hires", own: 3, id: 5 },
    ]);
  });
});

describe("zones", () => {
  it("normalises: rounded, clamped to the picture, nothing without area", () => {
    expect(normaliseZone({ x: -3.4, y: 190.6, w: 20, h: 30 }, 320, 200)).toEqual({ x: 0, y: 191, w: 17, h: 9 });
    expect(normaliseZone({ x: 320, y: 0, w: 10, h: 10 }, 320, 200)).toBeNull();
    expect(newZone(10.7, 5.2, 3.1, 5.9, 320, 200)).toEqual({ x: 3, y: 5, w: 8, h: 1 });
  });

  it("finds the grip of the edges in reach, left before right and top before bottom, else a move", () => {
    const z = { x: 10, y: 10, w: 2, h: 20 };
    expect(zoneGrip(z, 11, 20, 1, 1)).toEqual([true, false, false, false]);
    expect(zoneGrip(z, 20, 20, 5, 5)).toBeNull();
    expect(zoneGrip(z, 9.5, 30.5, 1, 1)).toEqual([true, false, false, true]);
    expect(zoneGrip({ x: 10, y: 10, w: 40, h: 40 }, 30, 30, 2, 2)).toEqual(MOVE_GRIP);
  });

  it("moves whole inside the picture and resizes each edge within its limits", () => {
    const z = { x: 10, y: 10, w: 20, h: 20 };
    expect(dragZone(z, MOVE_GRIP, 400, -50, 320, 200)).toEqual({ x: 300, y: 0, w: 20, h: 20 });
    expect(dragZone(z, [true, false, false, false], 30, 0, 320, 200)).toEqual({ x: 29, y: 10, w: 1, h: 20 });
    expect(dragZone(z, [false, false, true, true], 500, 500, 320, 200)).toEqual({ x: 10, y: 10, w: 310, h: 190 });
  });
});

describe("a dragged sprite", () => {
  const report = (sprites: ReportSprite[]) => ({ sprites, dropped: [] }) as unknown as SpriteBitmapReport;

  it("lands on an even column inside the picture", () => {
    expect(landing(15.5, 10.6, [2, 3], 320, 200)).toEqual([12, 8]);
    expect(landing(1000, -30, [0, 0], 320, 200)).toEqual([296, 0]);
  });

  it("is blocked on the line below a zone under the DMA rule only, and near another pinned sprite", () => {
    const zones = [{ x: 0, y: 0, w: 320, h: 50 }];
    const r = report([sprite({ x: 100, y: 100, pin: 0 }), sprite({ x: 200, y: 100 })]);
    expect(dragBlocked(40, 50, zones, true, r, 1)).toBe(true);
    expect(dragBlocked(40, 50, zones, false, r, 1)).toBe(false);
    expect(dragBlocked(40, 51, zones, true, r, 1)).toBe(false);
    expect(dragBlocked(123, 120, [], true, r, 1)).toBe(true);
    expect(dragBlocked(124, 120, [], true, r, 1)).toBe(false);
    // Auto-placed sprites and the dragged one itself don't count.
    expect(dragBlocked(200, 100, [], true, r, 1)).toBe(false);
    expect(dragBlocked(100, 100, [], true, r, 0)).toBe(false);
  });
});

describe("the edge band", () => {
  it("outside a selection of the whole picture is empty", () => {
    expect(edgeBand(new Uint8Array(64).fill(1), 8, 8, 2, "outside").every((v) => v === 0)).toBe(true);
    const one = new Uint8Array(25);
    one[12] = 1;
    expect(edgeBand(one, 5, 5, 1, "outside").reduce((a, v) => a + v, 0)).toBe(4);
    expect(edgeBand(one, 5, 5, 1, "inside").reduce((a, v) => a + v, 0)).toBe(1);
  });
});

// A koalaspr picture 80 × 60 (160 hires pixels): an auto-placed multicolour sprite at 10, 10 and a pinned hires one at 100, 30.
function spritesPicture(extra: Partial<SpriteBitmapReport> = {}): Pic {
  return withReport(picture(80, 60, () => 0, { px: [2, 1] }), {
    sprites: [sprite({ x: 10, y: 10, kind: "mc", own: 7 }), sprite({ x: 100, y: 30, pin: 0, pin_id: 1 })],
    dropped: [], shared: [5, 6], raster_pct: 3, most: 2, timed: true, video: "pal", window: [0, 60], columns: [0, 160], ...extra,
  });
}

async function spriting(pic: Pic = spritesPicture(), pins: Pin[] = [pin({ x: 100, y: 30 })]) {
  const p = await painting(pic);
  const init = p.flow.store.get().init!;
  p.flow.store.set({ init: { ...init, formats: [...init.formats, formatRow("koalaspr")] } });
  const doc = p.flow.store.get().doc!;
  const settings = settingsFor("koalaspr");
  settings.ks.pins = pins;
  p.flow.store.set({ doc: { ...doc, settings } });
  // Renders keep the canned report.
  p.flow.engine.on("render", () => ({ json: renderJson(pic.w, pic.h, { report: pic.report, px: pic.px }), bytes: renderPlanes(pic.w, pic.h) }));
  const ctx = { ...p.ctx, send: p.flow.engine.send, canvas: createCanvasState() };
  const toasts: string[] = [];
  ctx.toast = (text) => void toasts.push(text);
  // Hires positions become picture pixels: a multicolour pixel is two hires pixels wide.
  const at = (hx: number, y: number, mods = {}) => pointerAt(hx / 2, y + 0.5, pic.w, pic.h, 0, mods);
  const ks = () => p.flow.store.get().doc!.settings.ks;
  const steps = () => p.flow.engine.ofName("set_settings").map((s) => s.args.label);
  return { ...p, ctx, toasts, at, ks, steps };
}

describe("the Sprites tool", () => {
  it("Shift+click asks ks_check for a new sprite at the point and pins it where the reply says, chosen", async () => {
    const t = await spriting();
    t.flow.engine.on("ks_check", () => ({ json: { ok: true, x: 40, y: 20 } }));
    spritesTool.down!(t.at(51, 30, { shift: true }), t.ctx);
    await settle();
    expect(t.flow.engine.ofName("ks_check")[0]!.args).toEqual({ k: null, x: 51, y: 30 });
    expect(t.ks().pins.at(-1)).toEqual({ x: 40, y: 20, kind: "auto", own: null, id: 2 });
    expect(t.steps()).toEqual(["Add sprite"]);
    expect(spriteState(t.ctx).sel).toEqual([40, 20]);
  });

  it("a refusal warns and pins nothing", async () => {
    const t = await spriting();
    t.flow.engine.on("ks_check", () => ({ json: { ok: false, why: "a zone is there" } }));
    spritesTool.down!(t.at(51, 30, { shift: true }), t.ctx);
    await settle();
    expect(t.toasts).toEqual(["No sprite there: a zone is there."]);
    expect(t.steps()).toEqual([]);
  });

  it("dragging an auto-placed sprite pins it with its kind and colour; dropping it where it started sends nothing", async () => {
    const t = await spriting();
    t.flow.engine.on("ks_check", (a) => ({ json: { ok: true, x: a.x, y: a.y } }));
    spritesTool.down!(t.at(12, 12), t.ctx);
    spritesTool.drag!(t.at(12, 12), t.ctx);
    await spritesTool.up!(t.at(12, 12), t.ctx);
    await settle();
    expect(t.flow.engine.ofName("ks_check")).toHaveLength(0);
    spritesTool.down!(t.at(12, 12), t.ctx);
    spritesTool.drag!(t.at(32, 22), t.ctx);
    await spritesTool.up!(t.at(32, 22), t.ctx);
    await settle();
    expect(t.flow.engine.ofName("ks_check")[0]!.args).toEqual({ k: 0, x: 30, y: 20 });
    expect(t.ks().pins.at(-1)).toEqual({ x: 30, y: 20, kind: "mc", own: 7, id: 2 });
    expect(t.steps()).toEqual(["Move sprite"]);
  });

  it("a refused move warns that the sprite stays", async () => {
    const t = await spriting();
    t.flow.engine.on("ks_check", () => ({ error: "no engine" }));
    spritesTool.down!(t.at(12, 12), t.ctx);
    spritesTool.drag!(t.at(32, 22), t.ctx);
    await spritesTool.up!(t.at(32, 22), t.ctx);
    await settle();
    expect(t.toasts).toEqual(["The sprite stays where it was: no engine."]);
  });

  it("shows a red ghost on the line below a zone under the DMA rule, a clear one under the pixels rule", async () => {
    const t = await spriting();
    const settings = t.ks();
    settings.zones = [{ x: 0, y: 20, w: 160, h: 5 }];
    spritesTool.down!(t.at(12, 12), t.ctx);
    spritesTool.drag!(t.at(12, 27), t.ctx);
    const scene = spriteScene(t.ctx)!;
    expect(dragGhost(spriteState(t.ctx), scene)).toEqual({ x: 10, y: 25, ok: false });
    settings.zone_dma = false;
    expect(dragGhost(spriteState(t.ctx), spriteScene(t.ctx)!)).toEqual({ x: 10, y: 25, ok: true });
  });

  it("Delete on an auto-placed sprite makes its box a zone and says which; on a pin it removes the pin", async () => {
    const t = await spriting();
    spriteState(t.ctx).sel = [10, 10];
    expect(deleteChosen(t.ctx)).toBe(true);
    await settle();
    expect(t.ks().zones).toEqual([{ x: 10, y: 10, w: 24, h: 21 }]);
    expect(t.flow.store.get().message?.text ?? "").toMatch(/^Its box is sprite-free zone 1 now: /);
    spriteState(t.ctx).sel = [100, 30];
    deleteChosen(t.ctx);
    await settle();
    expect(t.ks().pins).toEqual([]);
    expect(t.steps()).toEqual(["Sprite-free zone", "Remove sprite"]);
    expect(deleteChosen(t.ctx)).toBe(false);
  });

  it("Delete on a left-out pin removes it and clears the choice", async () => {
    const pins = [pin({ x: 100, y: 30 }), pin({ x: 60, y: 0, id: 2 })];
    const t = await spriting(spritesPicture({ dropped: [[1, "no room on the line"]] }), pins);
    spritesTool.down!(t.at(62, 2), t.ctx);
    expect(t.toasts).toEqual(["This pin was left out: no room on the line. Del removes it."]);
    expect(spritesTool.keys!("Delete", t.ctx)).toBe(true);
    await settle();
    expect(t.ks().pins.map((p) => p.id)).toEqual([1]);
    expect(spriteState(t.ctx).sel).toBeNull();
  });

  it("a press while the preview shows its own sprites only warns", async () => {
    const t = await spriting();
    const ctx = { ...t.ctx, previews: { ownSprites: () => [sprite({})] } as never };
    spritesTool.down!(t.at(12, 12), ctx);
    expect(t.toasts).toEqual(["The sprites shown are the preview’s: turn the preview off (P) to choose or move sprites."]);
    expect(spriteState(ctx).sel).toBeNull();
  });

  it("Place along the edge of a selection of the whole picture sends an empty mask; fill and edge need a selection", async () => {
    const t = await spriting();
    t.flow.engine.on("place_sprites", () => ({ json: { ...stateReply(), note: "No sprites placed: nothing to cover." } }));
    for (const how of ["fill", "edge"] as const) {
      t.flow.store.set({ message: null });
      await placeSprites(t.ctx, how);
      expect(t.flow.store.get().message?.text).toBe("Select something first (Ctrl+A selects everything)");
    }
    expect(t.flow.engine.ofName("place_sprites")).toEqual([]);
    t.tools.setSel({ mask: new Uint8Array(80 * 60).fill(1) });
    await placeSprites(t.ctx, "edge");
    const sent = t.flow.engine.ofName("place_sprites")[0]!;
    expect(sent.args).toEqual({ how: "cover", kind: "auto", own: null, prefer: 1, most: 64 });
    expect(sent.body!.every((v) => v === 0)).toBe(true);
    expect(t.flow.store.get().message?.text).toBe("No sprites placed: nothing to cover.");
  });

  it("zones mode draws a new zone, chosen; after the list changes otherwise no zone is chosen", async () => {
    const t = await spriting();
    spriteState(t.ctx).mode = "zones";
    spritesTool.down!(t.at(20, 5), t.ctx);
    spritesTool.drag!(t.at(40, 9), t.ctx);
    spritesTool.up!(t.at(40, 9), t.ctx);
    await settle();
    expect(t.ks().zones).toEqual([{ x: 20, y: 5, w: 21, h: 5 }]);
    expect(t.steps()).toEqual(["Add sprite-free zone"]);
    expect(spritesTool.keys!("Delete", t.ctx)).toBe(true);
    await settle();
    expect(t.ks().zones).toEqual([]);
    t.ks().zones = [{ x: 0, y: 0, w: 8, h: 8 }];
    spriteState(t.ctx).zone = { index: 0, sig: "1,1,1,1" };
    expect(spritesTool.keys!("Delete", t.ctx)).toBe(false);
  });
});
