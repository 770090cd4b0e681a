// The live gradient: a line with two handles over the picture whose result shows at once and
// follows every change of its line, its options, the paint colours and the region until it is
// applied as one paint request or dropped. The Gradient tool, the Fill tool with a gradient style,
// the Light tool and the glow effects share it; at most one is live.

import { familyOf } from "../engine/format_family";
import type { Pic } from "../client/picture";
import { createStore } from "../client/store";
import type { CellLimitModel } from "../paint/cell_limit_model";
import { commitBulk } from "../paint/edit_actions";
import { areaBox, fillArea, fillRegionOf, type FillRegion } from "../paint/fill_area";
import type { Point } from "../paint/fills/fill_color";
import { defaultFillStyle, isGradient, type FillStyle } from "../paint/fills/fill_style";
import { LIGHT_REASONS, lightOptions, type LightOptions, type LightReason } from "../paint/light";
import { applyLocally } from "../paint/paint_edits";
import {
  edgeEnd,
  edgeWidthOf,
  firstLine,
  grabAt,
  leastLength,
  lineAngle,
  placeEnd,
  pointAlong,
  screenLength,
  sunHeightOf,
  sunLine,
  turnLine,
  type Line,
} from "./gradient_line";
import { paintGradient, paintLight, shapeOf, type LivePainting, type Owner } from "./live_painting";
import type { Pointer, ToolContext } from "./tool";

export type { Owner };

const REGION_KEY = { gradient: "gradRegion", fill: "fillRegion", light: "lightRegion" } as const;
const DRAG_FROM = 3;
/** Escape or Ctrl+Z this recent makes a cancel undo the drag instead of applying. */
const CALL_OFF_MS = 200;
const SLOW_MS = { gradient: 60, light: 30 } as const;

export const LIGHT_IN_ECM = "The Light tool steps colors along their ramps: a charset logo has two colors, ink and letter";
export const SIZE_DROPPED = (what: string) => `The ${what} was dropped: the picture changed size.`;
export const NOT_A_GRADIENT = "The gradient was dropped: the fill style is no longer a gradient.";
export const OUTSIDE_NEEDS_AROUND =
  "An edge gradient outside its area needs one with something around it: select it, or set Fills to the area clicked.";

type DragWhat = "new" | "a" | "b" | "move" | "away" | "aside";

interface Drag {
  what: DragWhat;
  moved: boolean;
  press: Pointer;
  last: Pointer;
  /** Where a new line starts. */
  from: Point;
  offset: Point;
  before: Line;
  p0Before: Point;
  sunBefore: number;
  /** The press started the live gradient. */
  started: boolean;
}

interface Live extends LivePainting {
  /** The painted result, and the preview it shows as. */
  model: CellLimitModel | null;
  preview: Pic | null;
  quick: boolean;
  label: string | null;
  lampLine: Line | null;
}

export interface Readout {
  owner: Owner;
  angle: number;
  length: number;
  edge: { from: "all" | "one"; reach: "width" | "whole"; width: number } | null;
  lamp: boolean;
  sunHeight: number;
  reason: LightReason | null;
}

/** The readout as the option row and the overlay show it. */
export function readoutText(r: Readout): string {
  if (r.owner === "light") return r.lamp ? `reach ${r.length} px` : `${r.angle}° · ${r.sunHeight}° high`;
  if (r.edge) {
    const reach = r.edge.reach === "whole" ? "whole area" : `${r.edge.width} px wide`;
    return r.edge.from === "one" ? `${r.angle}° · ${reach}` : reach;
  }
  return `${r.angle}° · ${r.length} px`;
}

export type LiveGradient = ReturnType<typeof createLiveGradient>;

/** The page's one live gradient. */
export function liveGradient(ctx: ToolContext): LiveGradient {
  return ctx.session("live-gradient", () => createLiveGradient(ctx));
}

/** Notes the Escape and Ctrl+Z presses a drag's cancel asks after; put on the window before the canvas. */
export function watchCallOffKeys(ctx: ToolContext, target: Pick<Window, "addEventListener">): void {
  target.addEventListener(
    "keydown",
    (e) => {
      const k = e as KeyboardEvent;
      if (k.key === "Escape" || ((k.ctrlKey || k.metaKey) && k.key.toLowerCase() === "z")) liveGradient(ctx).noteCallOff();
    },
    { capture: true },
  );
}

function frameScheduler(): (run: () => void) => void {
  const raf = (globalThis as { requestAnimationFrame?: (f: () => void) => number }).requestAnimationFrame;
  return raf ? (run) => void raf(run) : (run) => void setTimeout(run, 16);
}

export function createLiveGradient(ctx: ToolContext, now: () => number = () => performance.now(), nextFrame = frameScheduler()) {
  const { store, tools } = ctx;
  let live: Live | null = null;
  let drag: Drag | null = null;
  let callOffAt = -Infinity;
  let framePending = false;
  let frameToken = 0;
  let frameQuick = true;
  let after: (() => void)[] = [];
  /** Counts the changes the option rows show: each painting, each end. */
  const shown = createStore({ n: 0 });
  const tell = () => shown.set({ n: shown.get().n + 1 });
  /** Painting took long there: format (for the light "light " and the format) → true. */
  const slow = new Map<string, boolean>();
  /** Set while the live gradient writes the options itself, so that it doesn't follow its own writes. */
  let writing = false;

  const lightOpts = (): LightOptions => lightOptions(tools.get().light);
  const styleOf = (owner: Owner): FillStyle => tools.get().fills[owner] ?? defaultFillStyle(owner);
  const slowKey = (owner: Owner) => `${owner === "light" ? "light " : ""}${store.get().doc?.settings.format ?? ""}`;
  const selection = () => tools.get().sel.mask;

  function writeOptions(run: () => void): void {
    writing = true;
    try {
      run();
    } finally {
      writing = false;
    }
  }

  function regionAt(pic: Pic, mode: FillRegion, p: Point): Uint8Array | null {
    const x = Math.min(pic.w - 1, Math.max(0, Math.floor(p[0])));
    const y = Math.min(pic.h - 1, Math.max(0, Math.floor(p[1])));
    return fillArea(pic.shown, pic.w, pic.h, x, y, mode, selection());
  }

  function boxOf(l: Live): [number, number, number, number] {
    return (l.region && areaBox(l.region, l.base.w)) ?? [0, 0, l.base.w - 1, l.base.h - 1];
  }

  function lightLine(l: Pick<Live, "base" | "p0">, box: [number, number, number, number], o: LightOptions): Line {
    const shape = shapeOf(l.base);
    const ab = firstLine({ kind: "linear", angle: o.angle, edge: defaultFillStyle().edge }, [0, 0], box, shape);
    const reach = screenLength(ab, shape);
    if (o.source === "lamp") return { a: [...l.p0], b: pointAlong(l.p0, o.angle, Math.max(leastLength(shape), reach / 2), shape) };
    const centre: Point = [(box[0] + box[2] + 1) / 2, (box[1] + box[3] + 1) / 2];
    return sunLine({ a: pointAlong(centre, o.angle + 180, reach, shape), b: centre }, o.sunHeight, shape);
  }

  // Starting.

  /** Starts a live gradient for an owner at a press; gives whether it started. */
  function start(owner: Owner, p: Pointer, label: string | null = null): boolean {
    const pic = store.get().pic;
    if (!pic) return false;
    const mode = fillRegionOf(tools.get()[REGION_KEY[owner]]);
    if (!p.inside && mode !== "all" && owner !== "light") return false;
    const p0: Point = [Math.min(pic.w - 0.5, Math.max(0.5, p.fx)), Math.min(pic.h - 0.5, Math.max(0.5, p.fy))];
    const region = regionAt(pic, mode, p0);
    if (!region && owner !== "light") return false;
    const style = styleOf(owner);
    if (owner !== "light" && style.kind === "edge" && style.edge.side === "outside" && region!.every((v) => v === 1)) {
      store.say(OUTSIDE_NEEDS_AROUND, "error");
      return false;
    }
    const l: Live = {
      owner, base: pic, regionMode: mode, p0, region, line: { a: p0, b: p0 }, right: p.button === 2, model: null, preview: null,
      quick: false, label, heights: null, reason: null, lampLine: null,
    };
    const box = boxOf(l);
    l.line = owner === "light" ? lightLine(l, box, lightOpts()) : firstLine(style, [p.fx, p.fy], box, shapeOf(pic));
    live = l;
    requestPaint(isSlow(owner));
    return true;
  }

  // Painting.

  function isSlow(owner: Owner): boolean {
    return slow.get(slowKey(owner)) === true;
  }

  function requestPaint(quick: boolean): void {
    frameQuick = framePending ? frameQuick && quick : quick;
    if (framePending) return;
    framePending = true;
    const token = ++frameToken;
    nextFrame(() => {
      if (token !== frameToken) return;
      framePending = false;
      paintNow(frameQuick);
    });
  }

  /** Paints what a frame would paint, at once. */
  function paintPending(): void {
    if (!framePending) return;
    framePending = false;
    frameToken++;
    paintNow(frameQuick);
  }

  /** Paints the live gradient now; a full painting that takes long marks the format slow. */
  function paintNow(quick: boolean): void {
    const l = live;
    if (!l) return;
    const current = store.get().pic;
    if (current && current !== l.preview && current !== l.base) rebase(current);
    if (!live) return;
    const started = now();
    if (l.owner !== "light" && !isGradient(styleOf(l.owner).kind)) return drop(NOT_A_GRADIENT);
    const model = l.owner === "light" ? paintLight(ctx, l, quick) : paintGradient(ctx, l, quick);
    // A full painting shows as it will be committed: planned as a bulk change.
    const planned = quick || !model ? model : (model.planned() ?? model);
    if (!quick && now() - started > SLOW_MS[l.owner === "light" ? "light" : "gradient"]) slow.set(slowKey(l.owner), true);
    l.model = planned;
    l.quick = quick;
    const shown = store.get().pic;
    if (shown !== l.base && shown !== l.preview) return;
    l.preview = planned ? applyLocally(l.base, planned.changes) : null;
    store.set({ pic: l.preview ?? l.base });
    tell();
  }

  /** A new render of the picture came in: the gradient paints on it, unless its size changed. */
  function rebase(pic: Pic): void {
    const l = live!;
    if (pic.doc !== l.base.doc) return drop();
    if (pic.w !== l.base.w || pic.h !== l.base.h) return drop(SIZE_DROPPED(l.owner === "light" ? "light" : "gradient"));
    l.base = pic;
    l.preview = null;
    l.region = regionAt(pic, l.regionMode, l.p0);
    l.heights = null;
  }

  function clearPreview(l: Live): void {
    if (l.preview && store.get().pic === l.preview) store.set({ pic: l.base });
    l.preview = null;
  }

  function runAfter(): void {
    tell();
    const list = after;
    after = [];
    for (const run of list) run();
  }

  // Applying and dropping.

  /** Puts the live gradient in as one paint request; a light that changes nothing says why instead. */
  async function apply(): Promise<void> {
    const l = live;
    if (!l) return;
    if (l.quick || framePending || !l.model) {
      framePending = false;
      frameToken++;
      paintNow(false);
    }
    if (live !== l) return;
    live = null;
    drag = null;
    clearPreview(l);
    const model = l.model;
    runAfter();
    if (l.owner === "light" && l.reason) {
      store.say(LIGHT_REASONS[l.reason]);
      return;
    }
    if (!model) return;
    await commitBulk(ctx.reports, model, l.label ?? (l.owner === "light" ? "Light" : "Gradient"));
  }

  function drop(message?: string): void {
    const l = live;
    if (!l) return;
    live = null;
    drag = null;
    clearPreview(l);
    if (message) store.say(message);
    runAfter();
  }

  // Following the options, the selection, the colours and the picture.

  function follow(): void {
    const l = live;
    if (!l) return;
    const pic = store.get().pic;
    if (pic && pic !== l.preview && pic !== l.base) rebase(pic);
    if (live) requestPaint(drag !== null && isSlow(l.owner));
  }

  tools.subscribe((o, before) => {
    const l = live;
    if (!l || writing) return;
    const regionKey = REGION_KEY[l.owner];
    let again = o.cellMode !== before.cellMode || o.gradReverse !== before.gradReverse || o.wholeCells !== before.wholeCells;
    if (o[regionKey] !== before[regionKey] || o.selVersion !== before.selVersion) {
      l.regionMode = fillRegionOf(o[regionKey]);
      l.region = regionAt(l.base, l.regionMode, l.p0);
      l.heights = null;
      again = true;
    }
    const shape = shapeOf(l.base);
    if (l.owner === "light") {
      if (o.light !== before.light || o.shadeRamp !== before.shadeRamp) {
        const now = lightOptions(o.light);
        const was = lightOptions(before.light);
        if (now.source !== was.source) {
          if (now.source === "sun") {
            l.lampLine = l.line;
            l.line = sunLine(l.line, now.sunHeight, shape);
          } else if (l.lampLine) l.line = l.lampLine;
        } else if (now.angle !== was.angle) l.line = turnLine(l.line, now.angle, shape);
        else if (now.source === "sun" && now.sunHeight !== was.sunHeight) l.line = sunLine(l.line, now.sunHeight, shape);
        again = true;
      }
    } else if (o.fills[l.owner] !== before.fills[l.owner]) {
      const now = styleOf(l.owner);
      const was = before.fills[l.owner] ?? defaultFillStyle(l.owner);
      const e = now.edge;
      const f = was.edge;
      if (now.kind === "edge" && (was.kind !== "edge" || e.width !== f.width || e.reach !== f.reach || e.rings !== f.rings || e.from !== f.from)) {
        l.line = { a: l.line.a, b: edgeEnd(l.line.a, lineAngle(l.line, shape), e, shape) };
      } else if (now.angle !== was.angle) l.line = turnLine(l.line, now.angle, shape);
      again = true;
    }
    if (again) follow();
  });
  store.subscribe((s, before) => {
    const l = live;
    if (!l) return;
    const format = s.doc?.settings.format;
    if (l.owner === "light" && format !== before.doc?.settings.format && format && familyOf(store.formatInfo(format)) === "charset_logo") {
      return drop(`The light was dropped. ${LIGHT_IN_ECM}.`);
    }
    const colours = l.owner !== "light" && (s.primary !== before.primary || s.secondary !== before.secondary);
    if (colours || (s.pic !== before.pic && s.pic !== l.preview && s.pic !== l.base)) follow();
  });
  ctx.ramps.subscribe(() => {
    if (live?.owner === "light") follow();
  });
  store.onDocumentReplaced(() => drop());
  // Saving, exporting and the like put it in first.
  store.registerPendingPieces({ holds: () => live !== null, place: () => apply() });

  // The pointer.

  function press(owner: Owner, p: Pointer): void {
    drag = null;
    if (live && live.owner !== owner) void apply();
    const l = live;
    if (!l) {
      if (!start(owner, p)) return;
      drag = newDrag("new", p, [p.fx, p.fy], [0, 0], true);
      return;
    }
    const scale = p.scale ?? [1, 1];
    const grab = grabAt(l.line, [p.fx, p.fy], scale, p.view);
    if (grab && grab.what !== "move") {
      if (p.ctrl) drag = newDrag("new", p, [...l.line[grab.what]], [0, 0], false);
      else drag = newDrag(grab.what, p, [p.fx, p.fy], grab.offset, false);
      return;
    }
    if (grab) {
      drag = newDrag("move", p, [p.fx, p.fy], [0, 0], false);
      return;
    }
    const inRegion = p.inside && !!l.region?.[p.y * l.base.w + p.x];
    if (inRegion) drag = newDrag("new", p, [p.fx, p.fy], [0, 0], false);
    else drag = newDrag(l.regionMode === "all" || l.owner === "light" ? "aside" : "away", p, [p.fx, p.fy], [0, 0], false);
  }

  function newDrag(what: DragWhat, p: Pointer, from: Point, offset: Point, started: boolean): Drag {
    const l = live!;
    return {
      what, moved: false, press: p, last: p, from, offset, before: { a: [...l.line.a], b: [...l.line.b] }, p0Before: [...l.p0],
      sunBefore: lightOpts().sunHeight, started,
    };
  }

  function move(p: Pointer): void {
    const d = drag;
    if (!d) return;
    d.last = p;
    const scale = p.scale ?? [1, 1];
    if (!d.moved) {
      const far = Math.hypot((p.fx - d.press.fx) * scale[0], (p.fy - d.press.fy) * scale[1]);
      if (far < DRAG_FROM) return;
      d.moved = true;
      if (d.what === "away") {
        const owner = live!.owner;
        const label = live!.label;
        void apply();
        drag = null;
        if (!start(owner, d.press, label)) return;
        drag = { ...newDrag("new", d.press, [d.press.fx, d.press.fy], [0, 0], true), moved: true, last: p };
      } else if (d.what === "aside") d.what = "new";
      if (drag!.what === "new") live!.right = d.press.button === 2;
    }
    follow_(drag!, p);
  }

  /** Works the drag out at a pointer position. */
  function follow_(d: Drag, p: Pointer): void {
    const l = live;
    if (!l) return;
    const shape = shapeOf(l.base);
    const at: Point = [p.fx + d.offset[0], p.fy + d.offset[1]];
    if (d.what === "new") {
      const a = d.from;
      l.line = { a, b: placeEnd(a, at, l.line.b, shape, p.shift) };
      if (l.owner === "light" && l.regionMode !== "all") {
        const bx = Math.floor(l.line.b[0]);
        const by = Math.floor(l.line.b[1]);
        const inside = bx >= 0 && by >= 0 && bx < l.base.w && by < l.base.h;
        if (inside && !l.region?.[by * l.base.w + bx]) {
          l.p0 = [bx + 0.5, by + 0.5];
          l.region = regionAt(l.base, l.regionMode, l.p0);
          l.heights = null;
        }
      }
    } else if (d.what === "a" || d.what === "b") {
      const fixed = d.what === "a" ? l.line.b : l.line.a;
      const end = placeEnd(fixed, at, d.before[d.what], shape, p.shift);
      l.line = d.what === "a" ? { a: end, b: l.line.b } : { a: l.line.a, b: end };
    } else if (d.what === "move") {
      const dx = p.fx - d.press.fx;
      const dy = p.fy - d.press.fy;
      l.line = { a: [d.before.a[0] + dx, d.before.a[1] + dy], b: [d.before.b[0] + dx, d.before.b[1] + dy] };
    }
    if (l.owner === "light" && lightOpts().source === "sun" && (d.what === "a" || d.what === "b" || d.what === "new")) {
      const height = sunHeightOf(screenLength(l.line, shape), p.shift);
      writeOptions(() => tools.setOptions({ light: { ...tools.get().light, sunHeight: height } }));
    }
    requestPaint(isSlow(l.owner));
  }

  function release(): void {
    const d = drag;
    drag = null;
    const l = live;
    if (!d || !l) return;
    if (!d.moved && !d.started) {
      // A click outside what it fills applies it; a click on it or inside changes nothing.
      if (d.what === "away" || d.what === "aside") void apply();
      else {
        l.line = d.before;
        requestPaint(false);
      }
      return;
    }
    const shape = shapeOf(l.base);
    const angle = lineAngle(l.line, shape);
    writeOptions(() => {
      if (l.owner === "light") {
        const o = lightOpts();
        tools.setOptions({ light: { ...tools.get().light, angle } });
        if (o.source === "sun") l.line = sunLine(l.line, o.sunHeight, shape);
      } else {
        const style = styleOf(l.owner);
        const width = style.kind === "edge" && style.edge.reach === "width" ? Math.max(1, Math.min(160, Math.round(edgeWidthOf(l.line, style.edge, shape)))) : null;
        tools.setFill(l.owner, width === null ? { angle } : { angle, edge: { ...style.edge, width } });
      }
    });
    requestPaint(false);
  }

  /** The tool's cancel: right after Escape or Ctrl+Z it calls the drag off, else the gradient goes in. */
  function cancel(): void {
    const d = drag;
    const l = live;
    drag = null;
    if (!l) return;
    if (d && now() - callOffAt <= CALL_OFF_MS) {
      if (d.what === "away" || d.what === "aside") return;
      if (d.started) return drop();
      l.line = d.before;
      l.p0 = d.p0Before;
      if (l.owner === "light") writeOptions(() => tools.setOptions({ light: { ...tools.get().light, sunHeight: d.sunBefore } }));
      l.region = regionAt(l.base, l.regionMode, l.p0);
      l.heights = null;
      requestPaint(false);
      return;
    }
    void apply();
  }

  function readout(): Readout | null {
    const l = live;
    if (!l) return null;
    const shape = shapeOf(l.base);
    const style = l.owner === "light" ? null : styleOf(l.owner);
    const o = lightOpts();
    const edge = style?.kind === "edge"
      ? { from: style.edge.from, reach: style.edge.reach, width: Math.round(edgeWidthOf(l.line, style.edge, shape)) }
      : null;
    const lamp = l.owner === "light" && o.source === "lamp";
    const length = lamp ? screenLength(l.line, shape) : Math.hypot(l.line.b[0] - l.line.a[0], l.line.b[1] - l.line.a[1]);
    return {
      owner: l.owner, angle: lineAngle(l.line, shape), length: Math.round(length), edge, lamp,
      sunHeight: Math.round(o.sunHeight), reason: l.reason,
    };
  }

  return {
    /** Heard by the option rows: the readout or the live state changed. */
    changes: { get: shown.get, subscribe: shown.subscribe },
    start,
    /** A synthetic press started by `start` ends at once, as a click. */
    finishPress: () => void (drag = null),
    press,
    move,
    release,
    cancel,
    apply,
    drop,
    live: (): boolean => live !== null,
    owner: (): Owner | null => live?.owner ?? null,
    dragging: (): boolean => drag !== null,
    dragWhat: (): DragWhat | null => drag?.what ?? null,
    line: (): Line | null => (live ? { a: [...live.line.a], b: [...live.line.b] } : null),
    region: (): Uint8Array | null => live?.region ?? null,
    readout,
    setLabel: (label: string | null) => void (live && (live.label = label)),
    /** Runs once after the next apply or drop. */
    afterEnd: (run: () => void) => void after.push(run),
    noteCallOff: () => void (callOffAt = now()),
    markSlow: (key: string) => void slow.set(key, true),
    slowFormat: (owner: Owner) => isSlow(owner),
    /** Whether the last painting was a quick one, without the cell limits. */
    quick: (): boolean => live?.quick ?? false,
    paintPending,
  };
}
