// The Sprites tool of the bitmap-with-sprites formats: choose, drag, add, re-kind, recolour, pin
// and remove sprites, draw sprite-free zones, and let the assistant place sprites. It edits only
// the settings' pins and zones, each change one labelled undo step; the converter does the rest.

import { messageOf } from "../client/command";
import { createStore, type Store } from "../client/store";
import { familyOf, hasSprites, spritesOverBitmap } from "../engine/format_family";
import { fliBandTool } from "./fli_band";
import type { Pic } from "../client/picture";
import { spriteZones, type Pin, type SizedZone, type Settings } from "../engine/settings";
import type { SpriteBitmapReport } from "../engine/shell";
import { drawSpriteBoxes, spritesReport, type ZoneDraw } from "../canvas/sprite_marks";
import { morphMask } from "../paint/selection_masks";
import {
  addPin, dragBlocked, dragZone, droppedAtPoint, isMoveGrip, landing, newZone, pinAll, pinSprite, spriteAtPoint,
  unpinSprite, zoneAtPoint, zoneGrip, zoneSignature, type Grip,
} from "./sprite_pins";
import type { Pointer, Tool, ToolContext } from "./tool";

export const SELECT_FIRST = "Select something first (Ctrl+A selects everything)";
export const PREVIEW_SPRITES = "The sprites shown are the preview’s: turn the preview off (P) to choose or move sprites.";
const DOUBLE_MS = 450;

export interface SpriteToolState {
  sel: [number, number] | null;
  mode: "sprites" | "zones";
  zone: { index: number; sig: string } | null;
  drag: { k: number; offset: [number, number]; start: [number, number]; target: [number, number] | null } | null;
  zoneDrag: { index: number; grip: Grip | null; anchor: [number, number]; was: SizedZone | null; live: SizedZone | null } | null;
  lastPress: { x: number; y: number; at: number } | null;
  hover: number | null;
}

export const spriteState = (ctx: ToolContext) =>
  ctx.session<SpriteToolState>("sprites", () => ({ sel: null, mode: "sprites", zone: null, drag: null, zoneDrag: null, lastPress: null, hover: null }));

/** Bumped at every change of the tool's state, so that its bar follows. */
export const spriteTicks = (ctx: ToolContext) => ctx.session<Store<{ n: number }>>("sprites-ticks", () => createStore({ n: 0 }));

const changed = (ctx: ToolContext) => {
  const ticks = spriteTicks(ctx);
  ticks.set({ n: ticks.get().n + 1 });
  ctx.canvas?.redraw();
};
const warn = (ctx: ToolContext, text: string) => (ctx.toast ? ctx.toast(text, []) : ctx.store.say(text, "error"));

/** What the tool works on: the picture, its settings and report, the sizes in hires pixels and lines. */
export function spriteScene(ctx: ToolContext) {
  const s = ctx.store.get();
  const pic = s.pic;
  const settings = s.doc?.settings;
  if (!pic || !settings) return null;
  const info = ctx.store.formatInfo(settings.format);
  return {
    pic, settings, info,
    report: spritesReport(pic.report),
    pins: settings.ks.pins,
    zones: spriteZones(settings.ks),
    dma: settings.ks.zone_dma !== false,
    pw: pic.px[0],
    width: pic.w * pic.px[0],
    height: pic.h,
  };
}
type Scene = NonNullable<ReturnType<typeof spriteScene>>;

/** The chosen sprite (the first at the chosen place), or else the left-out pin there. */
export function chosenSprite(st: SpriteToolState, scene: Scene): { k: number | null; lost: number | null } {
  if (!st.sel || !scene.report) return { k: null, lost: null };
  const [x, y] = st.sel;
  const k = scene.report.sprites.findIndex((s) => s.x === x && s.y === y);
  if (k >= 0) return { k, lost: null };
  for (const entry of scene.report.dropped) {
    const pin = Number(entry[0]);
    const p = scene.pins[pin];
    if (p && p.x === x && p.y === y) return { k: null, lost: pin };
  }
  return { k: null, lost: null };
}

/** The chosen zone while the list is the one it was chosen in. */
export function chosenZone(st: SpriteToolState, zones: readonly SizedZone[]): number | null {
  if (!st.zone || st.zone.sig !== zoneSignature(zones) || !zones[st.zone.index]) return null;
  return st.zone.index;
}

const chooseZone = (st: SpriteToolState, zones: readonly SizedZone[], index: number | null) => {
  st.zone = index === null ? null : { index, sig: zoneSignature(zones) };
};

/** Whether the resolved preview shows sprites of its own, which the tool then leaves alone. */
export const previewShowsSprites = (ctx: ToolContext) => !!ctx.previews?.ownSprites();

export function setPins(ctx: ToolContext, pins: Pin[], label: string): void {
  ctx.store.updateSettings((s: Settings) => void (s.ks.pins = pins), label);
}

/** Writes the zones (never the older `avoid`) and keeps the edited one chosen. */
export function setZones(ctx: ToolContext, zones: SizedZone[], label: string, chosen: number | null): void {
  ctx.store.updateSettings((s: Settings) => {
    s.ks.zones = zones;
    delete s.ks.avoid;
  }, label);
  chooseZone(spriteState(ctx), zones, chosen);
  changed(ctx);
}

async function check(ctx: ToolContext, k: number | null, x: number, y: number): Promise<{ ok: boolean; x?: number; y?: number; why?: string }> {
  if (!ctx.send) return { ok: false, why: "no engine" };
  try {
    return (await ctx.send("ks_check", { k, x, y })).json;
  } catch (error) {
    return { ok: false, why: messageOf(error) };
  }
}

async function addAt(ctx: ToolContext, scene: Scene, x: number, y: number): Promise<void> {
  const st = spriteState(ctx);
  st.sel = null;
  changed(ctx);
  const r = await check(ctx, null, x, y);
  if (!r.ok || r.x === undefined || r.y === undefined) {
    warn(ctx, `No sprite there: ${r.why || "it can’t go there"}.`);
    return;
  }
  setPins(ctx, addPin(spriteScene(ctx)?.pins ?? scene.pins, r.x, r.y), "Add sprite");
  st.sel = [r.x, r.y];
  changed(ctx);
}

/** Takes the chosen sprite or left-out pin away; false with nothing chosen. */
export function deleteChosen(ctx: ToolContext): boolean {
  const st = spriteState(ctx);
  const scene = spriteScene(ctx);
  if (!scene) return false;
  const { k, lost } = chosenSprite(st, scene);
  if (lost !== null) setPins(ctx, scene.pins.filter((_, i) => i !== lost), "Remove pin");
  else if (k !== null) {
    const s = scene.report!.sprites[k]!;
    if (s.pin !== null) setPins(ctx, unpinSprite(scene.pins, s), "Remove sprite");
    else {
      const zones = [...scene.zones, { x: s.x, y: s.y, w: 24, h: 21 }];
      ctx.store.updateSettings((set: Settings) => {
        set.ks.zones = zones;
        delete set.ks.avoid;
      }, "Sprite-free zone");
      ctx.reports.notice(`Its box is sprite-free zone ${zones.length} now: no sprite goes there (Zones on the bar changes or removes it).`);
    }
  } else return false;
  st.sel = null;
  changed(ctx);
  return true;
}

export function setMode(ctx: ToolContext, mode: SpriteToolState["mode"]): void {
  const st = spriteState(ctx);
  st.mode = mode;
  st.drag = null;
  st.zoneDrag = null;
  changed(ctx);
}

const hiresPoint = (p: Pointer, scene: Scene): [number, number] => [p.fx * scene.pw, p.fy];

/** The grip band: about 5 screen pixels, in hires pixels and lines. */
const gripBand = (p: Pointer, scene: Scene): [number, number] => {
  const [sx, sy] = p.scale ?? [1, 1];
  return [Math.max(0.5, (5 * scene.pw) / sx), Math.max(0.5, 5 / sy)];
};

function zonesDown(p: Pointer, ctx: ToolContext, scene: Scene): void {
  const st = spriteState(ctx);
  const [x, y] = hiresPoint(p, scene);
  if (p.button === 2) {
    st.zone = null;
    changed(ctx);
    return;
  }
  const [r, l] = gripBand(p, scene);
  const chosen = chosenZone(st, scene.zones);
  const grip = chosen === null ? null : zoneGrip(scene.zones[chosen]!, x, y, r, l);
  if (chosen !== null && grip) {
    st.zoneDrag = { index: chosen, grip, anchor: [x, y], was: scene.zones[chosen]!, live: null };
  } else {
    const at = zoneAtPoint(scene.zones, x, y);
    if (at !== null) {
      chooseZone(st, scene.zones, at);
      st.zoneDrag = { index: at, grip: zoneGrip(scene.zones[at]!, x, y, r, l), anchor: [x, y], was: scene.zones[at]!, live: null };
    } else st.zoneDrag = { index: -1, grip: null, anchor: [x, y], was: null, live: null };
  }
  changed(ctx);
}

function zonesDrag(p: Pointer, ctx: ToolContext, scene: Scene): void {
  const d = spriteState(ctx).zoneDrag;
  if (!d) return;
  const [x, y] = hiresPoint(p, scene);
  const [dx, dy] = [x - d.anchor[0], y - d.anchor[1]];
  if (d.was && d.grip) d.live = dragZone(d.was, d.grip, dx, dy, scene.width, scene.height);
  else if (Math.abs(dx) >= 1 || Math.abs(dy) >= 1) d.live = newZone(d.anchor[0], d.anchor[1], x, y, scene.width, scene.height);
  changed(ctx);
}

function zonesUp(ctx: ToolContext, scene: Scene): void {
  const st = spriteState(ctx);
  const d = st.zoneDrag;
  st.zoneDrag = null;
  if (!d) return;
  if (d.index < 0) {
    if (d.live) setZones(ctx, [...scene.zones, d.live], "Add sprite-free zone", scene.zones.length);
    else {
      st.zone = null;
      changed(ctx);
    }
    return;
  }
  const z = d.live;
  const was = d.was!;
  if (!z || (z.x === was.x && z.y === was.y && z.w === was.w && z.h === was.h)) {
    changed(ctx);
    return;
  }
  const zones = scene.zones.map((old, i) => (i === d.index ? z : old));
  setZones(ctx, zones, d.grip && isMoveGrip(d.grip) ? "Move sprite-free zone" : "Resize sprite-free zone", d.index);
}

function spritesDown(p: Pointer, ctx: ToolContext, scene: Scene): void {
  const st = spriteState(ctx);
  if (p.button === 2) {
    st.sel = null;
    changed(ctx);
    return;
  }
  const [x, y] = hiresPoint(p, scene);
  const last = st.lastPress;
  const now = performance.now();
  const double = last && now - last.at < DOUBLE_MS && Math.abs(x - last.x) <= 4 && Math.abs(y - last.y) <= 4;
  if (p.shift || double) {
    st.lastPress = null;
    void addAt(ctx, scene, Math.floor(x), Math.floor(y));
    return;
  }
  const report = scene.report!;
  const k = spriteAtPoint(report, x, y);
  if (k !== null) {
    const s = report.sprites[k]!;
    st.sel = [s.x, s.y];
    st.drag = { k, offset: [x - s.x, y - s.y], start: [s.x, s.y], target: null };
    st.lastPress = null;
  } else {
    const lost = droppedAtPoint(report, scene.pins, x, y);
    if (lost) {
      const pin = scene.pins[lost.pin]!;
      st.sel = [pin.x, pin.y];
      warn(ctx, `This pin was left out: ${lost.why ?? "it can’t be shown"}. Del removes it.`);
    } else {
      st.sel = null;
      st.lastPress = { x, y, at: now };
    }
  }
  changed(ctx);
}

function spritesDrag(p: Pointer, ctx: ToolContext, scene: Scene): void {
  const st = spriteState(ctx);
  const d = st.drag;
  if (!d || !scene.report) return;
  const s = scene.report.sprites[d.k];
  // Converted again meanwhile: the drag ends without a word.
  if (!s || s.x !== d.start[0] || s.y !== d.start[1]) {
    st.drag = null;
    changed(ctx);
    return;
  }
  const [x, y] = hiresPoint(p, scene);
  const at = landing(x, y, d.offset, scene.width, scene.height);
  d.target = at[0] === d.start[0] && at[1] === d.start[1] ? null : at;
  changed(ctx);
}

async function spritesUp(ctx: ToolContext, scene: Scene): Promise<void> {
  const st = spriteState(ctx);
  const d = st.drag;
  st.drag = null;
  changed(ctx);
  if (!d?.target || !scene.report) return;
  const s = scene.report.sprites[d.k];
  if (!s || s.x !== d.start[0] || s.y !== d.start[1]) return;
  const r = await check(ctx, d.k, d.target[0], d.target[1]);
  if (!r.ok || r.x === undefined || r.y === undefined) {
    warn(ctx, `The sprite stays where it was: ${r.why || "it overlaps a pinned sprite"}.`);
    return;
  }
  setPins(ctx, pinSprite(spriteScene(ctx)?.pins ?? scene.pins, s, { x: r.x, y: r.y }), "Move sprite");
  st.sel = [r.x, r.y];
  changed(ctx);
}

/** The ghost of a dragged sprite, blocked by the drag's own check. */
export function dragGhost(st: SpriteToolState, scene: Scene): { x: number; y: number; ok: boolean } | null {
  const d = st.drag;
  if (!d?.target || !scene.report) return null;
  const [x, y] = d.target;
  return { x, y, ok: !dragBlocked(x, y, scene.zones, scene.dma, scene.report, d.k) };
}

/** The Place options kept in the tool state. */
export interface PlaceOptions {
  kind: "auto" | "hires" | "mc";
  color: "painting" | "primary";
  most: number;
  band: number;
  side: "inside" | "outside" | "both";
}

export function placeOptions(ctx: ToolContext): PlaceOptions {
  const o = ctx.tools.get().ksPlace as Partial<PlaceOptions>;
  return { kind: o.kind ?? "auto", color: o.color ?? "painting", most: o.most ?? 64, band: o.band ?? 6, side: o.side ?? "outside" };
}

/** The band along a selection's edge: outside, inside or both, grown and shrunk round. */
export function edgeBand(mask: Uint8Array, w: number, h: number, band: number, side: PlaceOptions["side"]): Uint8Array {
  const grown = side === "inside" ? mask : morphMask(mask, w, h, band, "round", true);
  const shrunk = side === "outside" ? mask : morphMask(mask, w, h, band, "round", false);
  const out = new Uint8Array(w * h);
  for (let i = 0; i < out.length; i++) out[i] = grown[i] && !shrunk[i] ? 1 : 0;
  return out;
}

/** Place: sprites over the selection, along its edge, or where the painting needs them; one step. */
export async function placeSprites(ctx: ToolContext, how: "fill" | "edge" | "needs"): Promise<void> {
  await ctx.store.placePendingPieces();
  const scene = spriteScene(ctx);
  if (!scene || !spritesOverBitmap(scene.info)) return;
  const { pic } = scene;
  const sel = ctx.tools.get().sel.mask;
  let mask = sel && sel.length === pic.w * pic.h ? sel : null;
  if (how !== "needs" && !mask) {
    ctx.store.say(SELECT_FIRST, "error");
    return;
  }
  const o = placeOptions(ctx);
  if (how === "edge") mask = edgeBand(mask!, pic.w, pic.h, o.band, o.side);
  const primary = ctx.store.get().primary;
  await ctx.store.apply(
    "place_sprites",
    { how: how === "needs" ? "needs" : "cover", kind: o.kind, own: o.color === "primary" ? primary : null, prefer: primary, most: o.most },
    mask ?? undefined,
  );
}

export function pinAllSprites(ctx: ToolContext): void {
  const scene = spriteScene(ctx);
  if (scene?.report) setPins(ctx, pinAll(scene.pins, scene.report.sprites), "Pin all sprites");
}

export function unpinAll(ctx: ToolContext): void {
  setPins(ctx, [], "Unpin all sprites");
  spriteState(ctx).sel = null;
  changed(ctx);
}

const ZONE_CURSORS: Record<string, string> = {
  "1100": "nwse-resize", "0011": "nwse-resize", "0110": "nesw-resize", "1001": "nesw-resize",
  "1000": "ew-resize", "0010": "ew-resize", "0100": "ns-resize", "0001": "ns-resize", "1111": "move",
};
const gripKey = (g: Grip) => g.map((f) => (f ? "1" : "0")).join("");

/** The zone state the canvas draws: the chosen one, the live rectangle. */
function zoneDraw(st: SpriteToolState, scene: Scene): ZoneDraw {
  const d = st.zoneDrag;
  return {
    zones: scene.zones,
    chosen: chosenZone(st, scene.zones),
    live: d?.live ? { index: d.index, zone: d.live } : null,
    editing: st.mode === "zones",
  };
}

function overlay(g: CanvasRenderingContext2D, scale: [number, number], ctx: ToolContext): void {
  const scene = spriteScene(ctx);
  if (!scene || !spritesOverBitmap(scene.info)) return;
  const st = spriteState(ctx);
  const view = { ox: 0, oy: 0, sw: scale[0], sh: scale[1], pw: scene.pw };
  const zones = zoneDraw(st, scene);
  const hidden = ctx.tools.get().spritesHidden;
  if (hidden && st.mode !== "zones") return;
  const own = ctx.previews?.ownSprites();
  const report: SpriteBitmapReport | null = scene.report && own ? { ...scene.report, sprites: own, dropped: [] } : scene.report;
  if (!report || hidden) {
    drawSpriteBoxes(g, view, { report: { ...(report ?? ({} as SpriteBitmapReport)), sprites: [], dropped: [] }, pins: [], zones });
    return;
  }
  const { k, lost } = own ? { k: null, lost: null } : chosenSprite(st, scene);
  drawSpriteBoxes(g, view, {
    report, pins: scene.pins, chosen: k, hover: own ? null : st.hover, lostPin: lost,
    ghost: dragGhost(st, scene), faint: ctx.tools.get().ksFaint, zones,
  });
}

/** Its handlers on the bitmap-with-sprites formats; the FLI + sprites ones are the band tool's. */
const onBitmap = (ctx: ToolContext): Scene | null => {
  const scene = spriteScene(ctx);
  return scene && spritesOverBitmap(scene.info) ? scene : null;
};

/** The format has FLI sprite bands: the band tool takes the events. */
export function onFliBands(ctx: ToolContext): boolean {
  const s = ctx.store.get().doc?.settings;
  return familyOf(s ? ctx.store.formatInfo(s.format) : undefined) === "fli_sprites";
}

export const spritesTool: Tool = {
  id: "sprites",
  name: "Sprites",
  icon: "sprites",
  key: "A",
  tip: "Click a sprite to choose it, drag it to move it (it is then pinned: kept through every conversion; the converter’s own sprites make way), Shift+click or double-click to add one. Del takes the chosen one away. Zones (on the bar): drag out rectangles no sprite may be in. FLI + sprites: click a band of the sprites to set its colors.",
  serves: hasSprites,
  down(p, ctx) {
    if (onFliBands(ctx)) return fliBandTool.down(p, ctx);
    const scene = onBitmap(ctx);
    if (!scene) return;
    const st = spriteState(ctx);
    if (st.mode === "zones") return zonesDown(p, ctx, scene);
    if (previewShowsSprites(ctx)) return void warn(ctx, PREVIEW_SPRITES);
    if (!scene.report) return;
    spritesDown(p, ctx, scene);
  },
  drag(p, ctx) {
    const scene = onBitmap(ctx);
    if (!scene) return;
    if (spriteState(ctx).mode === "zones") zonesDrag(p, ctx, scene);
    else spritesDrag(p, ctx, scene);
  },
  up(_p, ctx) {
    const scene = onBitmap(ctx);
    if (!scene) return;
    if (spriteState(ctx).mode === "zones") return zonesUp(ctx, scene);
    return spritesUp(ctx, scene);
  },
  hover(p, ctx) {
    if (onFliBands(ctx)) return fliBandTool.hover(p, ctx);
    const st = spriteState(ctx);
    const scene = onBitmap(ctx);
    const k = p && scene?.report && st.mode === "sprites" && !previewShowsSprites(ctx) ? spriteAtPoint(scene.report, ...hiresPoint(p, scene)) : null;
    if (k !== st.hover) {
      st.hover = k;
      changed(ctx);
    }
  },
  cancel(ctx) {
    fliBandTool.cancel(ctx);
    const st = spriteState(ctx);
    st.drag = null;
    st.zoneDrag = null;
    st.hover = null;
    changed(ctx);
  },
  cursor(p, ctx) {
    if (onFliBands(ctx)) return fliBandTool.cursor(p, ctx);
    const scene = onBitmap(ctx);
    if (!scene) return "default";
    const st = spriteState(ctx);
    if (st.mode === "zones") {
      if (st.zoneDrag?.grip) return ZONE_CURSORS[gripKey(st.zoneDrag.grip)] ?? "crosshair";
      const [x, y] = hiresPoint(p, scene);
      const [r, l] = gripBand(p, scene);
      const chosen = chosenZone(st, scene.zones);
      const grip = (chosen === null ? null : zoneGrip(scene.zones[chosen]!, x, y, r, l)) ??
        (() => {
          const at = zoneAtPoint(scene.zones, x, y);
          return at === null ? null : zoneGrip(scene.zones[at]!, x, y, r, l);
        })();
      return grip ? ZONE_CURSORS[gripKey(grip)] ?? "crosshair" : "crosshair";
    }
    if (previewShowsSprites(ctx)) return "default";
    if (st.drag) return "grabbing";
    if (p.shift && p.inside) return "copy";
    return scene.report && spriteAtPoint(scene.report, ...hiresPoint(p, scene)) !== null ? "move" : "default";
  },
  overlay: (g, scale, ctx) => (onFliBands(ctx) ? fliBandTool.overlay(g, scale, ctx) : overlay(g, scale, ctx)),
  keys(text, ctx) {
    if (onFliBands(ctx)) return fliBandTool.keys(text, ctx);
    if (!onBitmap(ctx)) return false;
    const st = spriteState(ctx);
    const scene = spriteScene(ctx)!;
    if (st.mode === "zones") {
      const chosen = chosenZone(st, scene.zones);
      if ((text === "Delete" || text === "Backspace") && chosen !== null) {
        setZones(ctx, scene.zones.filter((_, i) => i !== chosen), "Remove sprite-free zone", null);
        return true;
      }
      if (text === "Esc" && (st.zoneDrag || chosen !== null)) {
        st.zoneDrag = null;
        st.zone = null;
        changed(ctx);
        return true;
      }
      return false;
    }
    if (text === "Delete" || text === "Backspace") return deleteChosen(ctx);
    if (text === "Esc" && st.sel && !previewShowsSprites(ctx)) {
      st.sel = null;
      changed(ctx);
      return true;
    }
    return false;
  },
};

/** The sprite report of a picture, for the bar. */
export const reportOf = (pic: Pic | null): SpriteBitmapReport | null => (pic ? spritesReport(pic.report) : null);

