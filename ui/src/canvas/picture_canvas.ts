// The picture canvas: draws the rendered picture at any zoom and pan in the result, source and
// compare views, with its border and overlays, and routes pointer, wheel and key input to panning,
// zooming and the current tool.

import type { SendCommand } from "../client/command";
import type { InterfaceState, InterfaceStore } from "../client/interface_store";
import type { Pic } from "../client/picture";
import { biggerBrush, smallerBrush } from "../paint/brush";
import { cellRule } from "../paint/cell_rules";
import type { RunInTurn } from "../client/turn";
import type { CrtSettings } from "../crt/crt_settings";
import type { ToolRouter } from "../tools/registry";
import { modalOpen } from "../view/modal";
import { pointerAt, type Pointer, type ToolContext } from "../tools/tool";
import { createAreaScaler, type AreaScaler } from "./area_scaler";
import { brightnessPalette } from "./brightness";
import type { CanvasState } from "./canvas_state";
import { rgbaOf, shownIndices, visibleSpan } from "./color_pixels";
import {
  aspectFactor,
  fitView,
  geometry,
  pictureArea,
  pixelAt,
  WheelSteps,
  zoomAt,
  type CanvasGeometry,
  type DeviceGeometry,
  type PixelRect,
} from "./geometry";
import { cachedMarkedEdits, pieceOutline, selectionOutline } from "./marked_edits";
import {
  autoCells,
  clashCellSize,
  drawClashes,
  drawFlash,
  drawFliBand,
  drawFormatGuides,
  drawGrid,
  drawMarkedEdits,
  drawPictureOutline,
  drawPixelGrid,
  drawFloatingPiece,
  drawSelection,
} from "./overlays";
import { drawCompare } from "./compare_view";
import { borderRect, drawScreenBorder } from "./screen_border";
import { createSourcePlacer, WHEEL_MERGE_MS } from "./source_drag";
import { handleAt, placesDiffer, type Handle, type Place } from "./placement";
import { grabAt } from "../tools/gradient_line";
import { liveGradient } from "../tools/live_gradient";
import { drawFrameOverlay, HANDLE_CURSORS, keepInView, onCanvas, placementNow, screenRect, type View } from "../tools/frame";
import { drawSourceView, screenOnCanvas, SourceBoxKeeper, sourceLayoutOf, type SourceLayout } from "./source_view";
import { createSketchSettings, sketchPixels, type SketchSettings } from "./sketch_layer";
import { createTrace } from "./trace";
import type { ViewOptions } from "./view_options";
import type { Checks } from "./checks";
import { drawLineBudget, drawPlacedBoxes, drawSpriteBoxes, lineBudget, spritesReport, type SpriteView } from "./sprite_marks";
import { hasSprites, spritesOverBitmap } from "../engine/format_family";
import type { FormatInfo } from "../engine/shell";
import { spriteZones, type Settings } from "../engine/settings";
import { drawJaggyMarks, drawStrayMarks } from "./check_marks";
import { endGuideDrag, moveGuideDrag, startGuideDrag, type GuideDrag, type GuideList } from "./guide_drag";
import { drawDraggedGuide, drawGuides } from "./guide_lines";
import { guideNear, guideSnap, MAX_GUIDES, TOO_MANY_GUIDES } from "./guides";
import { drawRulers, RULER_FONT, rulerAt, rulerLayout, type Rect, type RulerLayout } from "./rulers";

export interface CanvasParts {
  store: InterfaceStore;
  views: ViewOptions;
  state: CanvasState;
  router: ToolRouter;
  ctx: ToolContext;
  send: SendCommand;
  inTurn: RunInTurn;
  /** The sketch layer's look; its defaults when not given. */
  sketch?: SketchSettings;
  /** The document's guides as shown; none without it. */
  guides?: GuideList;
  /** The stray and jaggy checks; no marks without them. */
  checks?: Checks;
  /** The CRT view's settings: its chip decides the screen of a picture that names no standard. */
  crt: Pick<CrtSettings, "get" | "subscribe">;
}

export interface CanvasHandle {
  /** Where the picture was last drawn. */
  geometry(): { css: CanvasGeometry; device: DeviceGeometry } | null;
  /** Where the source view last drew the screen (the crop and the band): left, top, width, height in CSS pixels. */
  sourceScreen(): [number, number, number, number] | null;
  /** Where the rulers lie, while they show. */
  rulers(): RulerLayout | null;
  /** Whether zooms between whole device pixels go through the WebGL2 scaler. */
  scales(): boolean;
  /** Copies what the scaler renders for the current view into a canvas, for inspection. */
  scaleInto(target: HTMLCanvasElement): boolean;
  detach(): void;
}

const WHOLE_CELL_TOOLS: ReadonlySet<string> = new Set(["pencil", "eraser", "shapes", "fill", "gradient"]);
const FLI_TIP = (n: number) =>
  `The FLI bug: the screen's first ${n} pixels across show no picture (on a C64 light gray or the background, in other viewers garbage or nothing). The Frame tool can place the source behind it.`;

function offscreen(w = 1, h = 1): HTMLCanvasElement {
  const c = document.createElement("canvas");
  c.width = w;
  c.height = h;
  return c;
}

/** The function run once after the listeners in hand, however often it is asked for meanwhile. */
function soon(run: () => void): () => void {
  let queued = false;
  return () => {
    if (queued) return;
    queued = true;
    queueMicrotask(() => {
      queued = false;
      run();
    });
  };
}

function typing(): boolean {
  const el = document.activeElement as HTMLElement | null;
  return !!el && (el.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(el.tagName));
}

/** Keeps the canvas drawing the store's picture and hands its input on; gives the handle. */
export function attachPictureCanvas(canvas: HTMLCanvasElement, parts: CanvasParts): CanvasHandle {
  const { store, views, state, router, ctx, send, inTurn, crt } = parts;
  const chip = () => crt.get().vic;
  const sketchLook = parts.sketch ?? createSketchSettings(null);
  const guideList = () => parts.guides?.list() ?? [];
  let rulers: RulerLayout | null = null;
  let guideDrag: { drag: GuideDrag; id: number; pointer: [number, number]; shift: boolean; press: Pointer } | null = null;
  const g = canvas.getContext("2d")!;
  let cssSize: [number, number] = [0, 0];
  let deviceSize: [number, number] | null = null;
  let frame = 0;
  let last: { css: CanvasGeometry; device: DeviceGeometry } | null = null;

  // The colour canvas and what it was built from.
  const colour = offscreen();
  const bright = offscreen();
  let colourVersion = 0;
  let colourInputs: unknown[] = [];
  let brightVersion = -1;
  let brightMode = "off";
  let brightBuilt = 0;
  let scaler: AreaScaler | null | undefined;
  const fallback = offscreen();
  let fallbackKey = "";
  const sketch = offscreen();
  let sketchInputs: unknown[] = [];
  let sketchShows = false;
  const trace = createTrace();
  let compareImage: HTMLCanvasElement | null = null;
  let compareFor: Pic | null = null;
  let autoCellsOn = false;
  let ownCells = false;
  let ruleFor: [Pic | null, unknown, unknown, ReturnType<typeof cellRule>] = [null, null, null, null];
  let antsTimer: ReturnType<typeof setInterval> | null = null;
  const placer = createSourcePlacer(store);
  /** The Frame tool's handle under the pointer, the view it saved, and the placement it last kept in view. */
  let frameHover: Handle | null = null;
  let frameSaved: { view: View; zoom: number } | null = null;
  let frameSeen: Place | null = null;
  const keeper = new SourceBoxKeeper();
  let sourceLayout: SourceLayout | null = null;

  const scalerNow = (): AreaScaler | null => {
    if (scaler === undefined) {
      const made = createAreaScaler();
      scaler = typeof made === "string" ? null : made;
    }
    return scaler && !scaler.lost() ? scaler : null;
  };

  const redraw = () => {
    if (!frame) frame = requestAnimationFrame(drawNow);
  };
  state.redraw = redraw;

  const ratios = (): [number, number] => {
    const dpr = globalThis.devicePixelRatio || 1;
    const [bw, bh] = [canvas.width, canvas.height];
    if (cssSize[0] === 0 || cssSize[1] === 0) return [dpr, dpr];
    return [bw / cssSize[0], bh / cssSize[1]];
  };

  const sizeBacking = () => {
    const dpr = globalThis.devicePixelRatio || 1;
    const [cw, ch] = cssSize;
    let [bw, bh] = [Math.round(cw * dpr), Math.round(ch * dpr)];
    if (deviceSize && Math.abs(deviceSize[0] - cw * dpr) <= 2 && Math.abs(deviceSize[1] - ch * dpr) <= 2) [bw, bh] = deviceSize;
    if (canvas.width !== bw) canvas.width = bw;
    if (canvas.height !== bh) canvas.height = bh;
  };

  const aspectOf = (s: InterfaceState) => aspectFactor(s.doc?.settings.frame.aspect);
  const showsBorder = (pic: Pic) => views.get().border && typeof pic.border === "number";

  /** Zoom and pan follow the window while fitting. */
  const fit = () => {
    const s = store.get();
    const pic = s.pic;
    if (!s.fit || !pic || cssSize[0] === 0 || s.view === "crt") return;
    const band = pic.frame?.band ?? 0;
    let area: PixelRect = pictureArea(pic.w, pic.h, band);
    if (showsBorder(pic)) {
      area = borderRect(pic, chip());
      area[0] = Math.min(area[0], -band);
    }
    const view = fitView({
      w: pic.w, h: pic.h, px: pic.px, aspect: aspectOf(s), cw: cssSize[0], ch: cssSize[1],
      ratio: globalThis.devicePixelRatio || 1, area,
    });
    if (view.zoom !== s.zoom || view.pan[0] !== s.pan[0] || view.pan[1] !== s.pan[1]) store.set(view);
  };

  // Listeners change the store only after every listener has heard the change in hand.
  const fitSoon = soon(fit);

  const geometryNow = (): { css: CanvasGeometry; device: DeviceGeometry } | null => {
    const s = store.get();
    const pic = s.pic;
    if (!pic) return null;
    const [rx, ry] = ratios();
    return geometry({ w: pic.w, h: pic.h, px: pic.px, aspect: aspectOf(s), zoom: s.zoom, pan: s.pan, cw: cssSize[0], ch: cssSize[1], rx, ry });
  };

  const rebuildColour = (pic: Pic, s: InterfaceState) => {
    const preview = state.preview && !state.sketch ? state.preview : null;
    // What floats shows as the edit it would make, under the stroke being drawn.
    const piece = s.showBase ? null : ctx.pieces.shownEdit();
    const plane = s.showBase ? pic.shown : previewPlane(pic, s);
    const inputs = [pic, s.showBase, s.showBase ? null : preview, state.version, piece, plane];
    if (inputs.every((v, i) => v === colourInputs[i]) && colour.width === pic.w && colour.height === pic.h) return;
    colourInputs = inputs;
    colour.width = Math.max(1, pic.w);
    colour.height = Math.max(1, pic.h);
    colourVersion++;
    if (pic.w === 0 || pic.h === 0) return;
    const indices = s.showBase ? pic.base : shownIndices({ plane, base: pic.base, over: [piece, preview] });
    const image = new ImageData(pic.w, pic.h);
    rgbaOf(indices, pic.palette, image.data);
    colour.getContext("2d")!.putImageData(image, 0, 0);
    lastIndices = indices;
    window.dispatchEvent(new CustomEvent("kelvorin-frame", { detail: s.showBase ? null : { canvas: colour, version: colourVersion } }));
  };
  let lastIndices: Uint8Array | null = null;

  const infoOf = (s: InterfaceState) => {
    const format = s.doc?.settings.format as string | undefined;
    return format ? store.formatInfo(format) : undefined;
  };

  /** The plane the colour canvas shows: the resolved preview's, else the bitmap alone while the sprites are hidden, else the shown pixels. */
  const previewPlane = (pic: Pic, s: InterfaceState): Uint8Array => {
    const previews = ctx.previews;
    if (!previews) return pic.shown;
    if (views.get().resolved) {
      previews.ask(pic);
      const px = previews.resolvedPixels(pic, state.version);
      if (px) return px;
    }
    if (ctx.tools.get().spritesHidden && hasSprites(infoOf(s))) return previews.bitmapAlone(pic) ?? pic.shown;
    return pic.shown;
  };

  const brightnessCanvas = (pic: Pic): HTMLCanvasElement => {
    const mode = views.get().luma;
    if (brightVersion === colourVersion && brightMode === mode) return bright;
    brightVersion = colourVersion;
    brightMode = mode;
    brightBuilt++;
    bright.width = colour.width;
    bright.height = colour.height;
    if (lastIndices && pic.w > 0 && pic.h > 0) {
      const image = new ImageData(pic.w, pic.h);
      rgbaOf(lastIndices, brightnessPalette(pic.palette, mode), image.data);
      bright.getContext("2d")!.putImageData(image, 0, 0);
    }
    return bright;
  };

  /** The picture from its one-pixel canvas onto the backing store at device geometry. */
  const drawScaled = (source: HTMLCanvasElement, version: number, d: DeviceGeometry, w: number, h: number) => {
    const [bw, bh] = [canvas.width, canvas.height];
    if (Number.isInteger(d.dx) && Number.isInteger(d.dy) && d.dx >= 1 && d.dy >= 1) {
      g.imageSmoothingEnabled = false;
      g.drawImage(source, d.ox, d.oy, w * d.dx, h * d.dy);
      return;
    }
    const gl = scalerNow();
    if (gl) {
      gl.render(source, version, d, bw, bh);
      g.imageSmoothingEnabled = false;
      g.drawImage(gl.canvas, 0, 0);
      return;
    }
    const u = d.dx >= 1 ? Math.floor(d.dx) : 1;
    const f = d.dy >= 1 ? Math.floor(d.dy) : 1;
    const [x0, x1] = visibleSpan(d.ox, d.dx, w, bw);
    const [y0, y1] = visibleSpan(d.oy, d.dy, h, bh);
    if (x1 <= x0 || y1 <= y0) return;
    const key = [version, u, f, x0, x1, y0, y1].join(" ");
    if (key !== fallbackKey) {
      fallbackKey = key;
      fallback.width = (x1 - x0) * u;
      fallback.height = (y1 - y0) * f;
      const fg = fallback.getContext("2d")!;
      fg.imageSmoothingEnabled = false;
      fg.drawImage(source, x0, y0, x1 - x0, y1 - y0, 0, 0, fallback.width, fallback.height);
    }
    g.imageSmoothingEnabled = true;
    g.imageSmoothingQuality = d.dx < 1 || d.dy < 1 ? "high" : "low";
    g.drawImage(fallback, d.ox + x0 * d.dx, d.oy + y0 * d.dy, (x1 - x0) * d.dx, (y1 - y0) * d.dy);
  };

  /** The sketch layer over the picture, unsmoothed, at its opacity; rebuilt only when its inputs change. */
  const drawSketch = (pic: Pic, d: DeviceGeometry) => {
    const look = sketchLook.get();
    if (!look.show) return;
    const preview = state.preview;
    const inputs = [pic, pic.sketch, preview, state.version, state.sketch, look.color, look.under];
    if (!inputs.every((v, i) => v === sketchInputs[i])) {
      sketchInputs = inputs;
      const pixels = sketchPixels({ pic, preview, sketchStroke: state.sketch, color: look.color, under: look.under });
      sketchShows = pixels !== null && pic.w > 0 && pic.h > 0;
      if (sketchShows) {
        sketch.width = pic.w;
        sketch.height = pic.h;
        const image = new ImageData(pic.w, pic.h);
        image.data.set(pixels!);
        sketch.getContext("2d")!.putImageData(image, 0, 0);
      }
    }
    if (!sketchShows) return;
    g.save();
    g.globalAlpha = look.opacity;
    g.imageSmoothingEnabled = false;
    g.drawImage(sketch, d.ox, d.oy, pic.w * d.dx, pic.h * d.dy);
    g.restore();
  };

  const loadCompare = (pic: Pic) => {
    if (compareFor === pic) return;
    compareFor = pic;
    // It reads the document, so it waits its turn behind the commands that change it.
    inTurn(() => send("framed_preview")).then(
      ({ json, bytes }) => {
        if (compareFor !== pic) return;
        const c = offscreen(Math.max(1, json.w), Math.max(1, json.h));
        if (json.w > 0 && json.h > 0 && bytes.length >= json.w * json.h * 4) {
          const image = new ImageData(json.w, json.h);
          image.data.set(bytes.subarray(0, json.w * json.h * 4));
          c.getContext("2d")!.putImageData(image, 0, 0);
          compareImage = c;
        } else {
          compareImage = null;
        }
        redraw();
      },
      () => {
        if (compareFor === pic) compareImage = null;
        redraw();
      },
    );
  };

  const drawOverlays = (pic: Pic, s: InterfaceState, geom: CanvasGeometry) => {
    const o = views.get();
    const tools = ctx.tools.get();
    const settings = s.doc?.settings ?? null;
    const format = settings?.format as string | undefined;
    const info = format ? store.formatInfo(format) : undefined;
    if (ruleFor[0] !== pic || ruleFor[1] !== settings || ruleFor[2] !== info) ruleFor = [pic, settings, info, cellRule(pic, settings, info)];
    const rule = ruleFor[3];
    if (s.grid) drawPixelGrid(g, geom, pic.w, pic.h);
    rulers = s.cells && format ? rulerLayout({ geom, size: cssSize, border: borderOnCanvas(pic, geom), measure: rulerMeasure }) : null;
    state.frame = { origin: [geom.ox, geom.oy], size: [...cssSize], border: showsBorder(pic) ? borderRect(pic, chip()) : null, rulers };
    if (s.cells && format) {
      drawFormatGuides(g, geom, { pic, format: info, rule, mixed: settings?.mixed, chars: ctx.chars });
      if (tools.tool !== "sprites" && spritesOverBitmap(info)) drawGuideSprites(pic, settings, geom, tools.ksFaint);
      if (rulers) drawRulers(g, rulers, pic, geom, cssSize, false);
    } else if (rule) {
      const cellsPencil = tools.tool === "pencil" && tools.pencilMode === "cells";
      const plainPencil = tools.tool !== "pencil" || (tools.pencilMode === "draw" && !ctx.brush.get().custom);
      const whole = tools.wholeCells && WHOLE_CELL_TOOLS.has(tools.tool) && plainPencil;
      if (cellsPencil || whole) drawGrid(g, geom, pic.w, pic.h, rule.cw, Math.max(8, rule.ch), "rgba(124,140,255,.28)");
    }
    if (pic.clash.length > 0 && o.clashes && (!o.resolved || s.showBase)) drawClashes(g, geom, pic.clash, clashCellSize(rule, info));
    if (s.view === "result" && o.guides) drawGuides(g, geom, pic, guideList(), cssSize, guideDrag?.drag.index ?? null);
    if (parts.checks && o.jaggies) drawJaggyMarks(g, geom, pic.w, parts.checks.jaggies(pic));
    if (parts.checks && o.strays) drawStrayMarks(g, geom, pic.w, parts.checks.strays(pic));
    if (s.markEdits) drawMarkedEdits(g, geom, cachedMarkedEdits(pic.layer, pic.w, pic.h));
    const mask = tools.sel.mask;
    if (s.view === "result" && !s.showBase && mask && !ctx.warp?.isOpen()) drawSelection(g, geom, selectionOutline(mask, pic.w, pic.h), state.ants);
    const piece = ctx.pieces.current();
    if (s.view === "result" && !s.showBase && piece) drawFloatingPiece(g, geom, piece, pieceOutline(piece.pix, piece.w, piece.h), state.ants);
    const band = pic.frame?.band ?? 0;
    if (band > 0 && tools.tool !== "frame") drawFliBand(g, geom.ox - band * geom.sw, geom.oy, band * geom.sw, geom.H, tools.tool !== "lines");
    const framing = s.view === "result" && tools.tool === "frame" ? placementNow(s) : null;
    if (framing) {
      drawFrameOverlay(g, {
        pic, geom, ...framing, source: (s.sourceImage as CanvasImageSource | null) ?? null, size: cssSize,
        drag: placer.dragged(), hover: frameHover, border: showsBorder(pic) ? borderOnCanvas(pic, geom) : null,
      });
    }
    if (s.view === "result") {
      const tool = router.current();
      if (tool.overlay) {
        g.save();
        g.translate(geom.ox, geom.oy);
        tool.overlay(g, [geom.sw, geom.sh], ctx, state.ants);
        g.restore();
      } else if (tool.nav && ctx.warp?.isOpen()) {
        // Looking around with Hand or Zoom, the warp's result shows without its handles.
        g.save();
        g.translate(geom.ox, geom.oy);
        ctx.warp.overlay(g, [geom.sw, geom.sh], false);
        g.restore();
      }
    }
    if (s.view === "result" && !s.showBase) drawSpritePreviews(pic, s, geom, info, tools.tool);
    const flash = state.flash;
    if (flash && performance.now() < flash.until) drawFlash(g, geom, pic.w, flash.pixels);
    drawPictureOutline(g, geom);
    if (s.view === "result" && guideDrag) drawDraggedGuide(g, geom, pic, guideDrag.drag, guideDrag.pointer, cssSize);
    if (rulers) drawRulers(g, rulers, pic, geom, cssSize, true);
  };

  const spriteView = (pic: Pic, geom: CanvasGeometry): SpriteView => ({ ox: geom.ox, oy: geom.oy, sw: geom.sw, sh: geom.sh, pw: pic.px[0] });

  /** The sprites among the format guides: the picture's, or the resolved preview's while it has its own. */
  const drawGuideSprites = (pic: Pic, settings: Settings | null, geom: CanvasGeometry, faint: boolean) => {
    const report = spritesReport(pic.report);
    if (!report || !settings) return;
    const own = views.get().resolved ? ctx.previews?.resolved.get().info?.sprites : undefined;
    const shown = own ? { ...report, sprites: own, dropped: [] } : report;
    drawSpriteBoxes(g, spriteView(pic, geom), { report: shown, pins: settings.ks.pins, faint, zones: { zones: spriteZones(settings.ks) } });
  };

  /** The boxes the resolved preview would place, then the line budget. */
  const drawSpritePreviews = (pic: Pic, s: InterfaceState, geom: CanvasGeometry, info: FormatInfo | undefined, tool: string) => {
    const v = spriteView(pic, geom);
    const placed = views.get().resolved ? ctx.previews?.resolved.get().info?.placed : undefined;
    if (placed && hasSprites(info)) drawPlacedBoxes(g, v, placed);
    const report = spritesReport(pic.report);
    const settings = s.doc?.settings;
    const budgetShown = tool === "sprites" || ctx.tools.get().cellMode === "sprites";
    if (!report || !settings || !spritesOverBitmap(info) || !ctx.tools.get().ksBudget || !budgetShown) return;
    const budget = lineBudget(report, spriteZones(settings.ks), pic.w * pic.px[0], pic.h);
    const right: number[] = showsBorder(pic) ? borderOnCanvas(pic, geom) : [geom.ox, geom.oy, geom.W, geom.H];
    drawLineBudget(g, v, budget, right[0]! + right[2]!, cssSize);
  };

  /** The picture's border rectangle on the canvas: the screen border when it shows, else the picture and its FLI band. */
  const borderOnCanvas = (pic: Pic, geom: CanvasGeometry): Rect => {
    const band = pic.frame?.band ?? 0;
    const [x0, y0, x1, y1] = showsBorder(pic) ? borderRect(pic, chip()) : [-band, 0, pic.w, pic.h];
    return [geom.ox + x0 * geom.sw, geom.oy + y0 * geom.sh, (x1 - x0) * geom.sw, (y1 - y0) * geom.sh];
  };
  const measureContext = offscreen().getContext("2d");
  const rulerMeasure = (text: string): number => {
    if (!measureContext) return text.length * 6;
    measureContext.font = RULER_FONT;
    return measureContext.measureText(text).width;
  };

  /** The source view's layout; it holds its box while the source is dragged or just scaled. */
  const sourceLayoutNow = (): SourceLayout | null => {
    const s = store.get();
    if (!s.pic || !s.sourceImage || !s.sourceSize) return null;
    const hold = placer.running() || performance.now() - placer.lastWheel() < WHEEL_MERGE_MS;
    const layout = sourceLayoutOf(s.pic, s.sourceSize, cssSize, keeper, hold);
    return { ...layout, at: [layout.at[0] + sourcePan[0], layout.at[1] + sourcePan[1]] };
  };

  function drawNow(): void {
    frame = 0;
    sizeBacking();
    const [rx, ry] = ratios();
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.clearRect(0, 0, canvas.width, canvas.height);
    const s = store.get();
    const pic = s.pic;
    last = null;
    if (!pic || s.view === "crt" || canvas.width === 0 || canvas.height === 0) return;
    g.setTransform(rx, 0, 0, ry, 0, 0);
    if (s.view === "source") {
      sourceLayout = sourceLayoutNow();
      drawSourceView(g, pic, s.sourceImage as CanvasImageSource | null, s.sourceSize, cssSize, true, sourceLayout ?? undefined);
      return;
    }
    rebuildColour(pic, s);
    const geo = geometryNow()!;
    last = geo;
    const { css: geom, device: d } = geo;
    state.center = [Math.floor((cssSize[0] / 2 - geom.ox) / geom.sw), Math.floor((cssSize[1] / 2 - geom.oy) / geom.sh)];
    g.setTransform(1, 0, 0, 1, 0, 0);
    if (ctx.tools.get().tool !== "frame") {
      const luma = views.get().luma;
      drawScreenBorder(g, pic, d, luma === "off" ? pic.palette : brightnessPalette(pic.palette, luma), showsBorder(pic), chip());
    }
    g.fillStyle = "#000";
    g.fillRect(d.ox, d.oy, pic.w * d.dx, pic.h * d.dy);
    const luma = views.get().luma;
    const source = luma === "off" ? colour : brightnessCanvas(pic);
    // One version counter for both canvases, so the scaler uploads whenever its picture changes.
    drawScaled(source, source === colour ? 2 * colourVersion : 2 * brightBuilt + 1, d, pic.w, pic.h);
    if (s.view === "result" && !s.showBase) drawSketch(pic, d);
    g.setTransform(rx, 0, 0, ry, 0, 0);
    const o = views.get();
    if (s.view === "result" && o.trace && s.sourceImage) {
      trace.draw(g, {
        pic, source: s.sourceImage as CanvasImageSource, frameMode: s.doc?.settings.frame.mode, at: d,
        backing: [canvas.width, canvas.height], grey: o.luma !== "off", opacity: o.traceOpacity, under: o.traceMode === "under",
        preview: state.preview && !state.sketch ? state.preview : null, version: state.version,
      });
    }
    g.setTransform(rx, 0, 0, ry, 0, 0);
    if (s.view === "compare") {
      loadCompare(pic);
      if (compareImage) drawCompare(g, compareImage, geom, s.comparePos);
    }
    drawOverlays(pic, s, geom);
  }

  // Input.
  const wheelZoom = new WheelSteps();
  const wheelAlt = new WheelSteps();
  let space = false;
  /** A pan drag; in the source view it moves the view's own offset, in CSS pixels, not the picture's pan. */
  let pan: { id: number; start: [number, number]; from: [number, number]; source: boolean } | null = null;
  let sourcePan: [number, number] = [0, 0];
  let comparing: number | null = null;
  let toolDrag: { id: number; button: number } | null = null;
  let lastPointer: Pointer | null = null;
  /** The last pointer event over the window, where a click key presses. */
  let lastEvent: MouseEvent | null = null;
  let over = false;
  /** The code of the click key held, acting as a mouse button. */
  let clickKey: string | null = null;
  let baseKey: string | null = null;

  const local = (e: MouseEvent): [number, number] => {
    const r = canvas.getBoundingClientRect();
    return [e.clientX - r.left, e.clientY - r.top];
  };

  const pointerOf = (e: MouseEvent, button: number): Pointer | null => {
    const pic = store.get().pic;
    const geo = last ?? geometryNow();
    if (!pic || !geo) return null;
    const [x, y] = local(e);
    const at = pixelAt(geo.css, x, y);
    const p = pointerAt(at.fx, at.fy, pic.w, pic.h, button, { shift: e.shiftKey, alt: e.altKey, ctrl: e.ctrlKey || e.metaKey });
    p.scale = [geo.css.sw, geo.css.sh];
    p.view = [-geo.css.ox / geo.css.sw, -geo.css.oy / geo.css.sh, (cssSize[0] - geo.css.ox) / geo.css.sw, (cssSize[1] - geo.css.oy) / geo.css.sh];
    const o = views.get();
    const snap = o.guides && o.snapGuides && !p.ctrl ? guideSnap(pic, geo.css, guideList()) : undefined;
    if (snap) p.snap = snap;
    return p;
  };

  const cursor = () => {
    const s = store.get();
    const tool = router.current();
    let c: string;
    const guideAxis = guideDrag?.drag.axis ?? hoveredGuide();
    if (guideAxis && s.view === "result") c = guideAxis === "x" ? "col-resize" : "row-resize";
    else if (pan) c = "grabbing";
    else if (space || tool.id === "hand") c = "grab";
    else if (s.view === "source") c = "move";
    else if (s.view !== "result") c = "default";
    else if (tool.id === "frame") c = HANDLE_CURSORS[placer.dragged()?.handle ?? frameHover ?? "move"];
    else c = (lastPointer && tool.cursor?.(lastPointer, ctx)) || "crosshair";
    if (canvas.style.cursor !== c) canvas.style.cursor = c;
  };

  const frameInHand = () => store.get().view === "result" && router.current().id === "frame";
  /** The screen and the placement on the canvas, as last drawn. */
  const frameRects = () => {
    const now = placementNow(store.get());
    const geo = last ?? geometryNow();
    if (!now || !geo) return null;
    const screen = screenRect(geo.css, now.framing);
    return { ...now, screen, rect: onCanvas(screen, now.place) };
  };

  /** Keeps the placement's handles in view while the Frame tool is in hand; gives the view back when it is put down. */
  const keepFrame = () => {
    const s = store.get();
    if (!frameInHand()) {
      if (frameSaved && Math.abs(s.zoom - frameSaved.zoom) < 1e-9) store.set(frameSaved.view);
      frameSaved = null;
      frameSeen = null;
      return;
    }
    if (placer.running() || performance.now() - placer.lastWheel() < WHEEL_MERGE_MS || !s.pic || cssSize[0] === 0) return;
    const geo = geometryNow();
    const now = placementNow(s);
    if (!geo || !now) return;
    const changed = frameSeen !== null && placesDiffer(frameSeen, now.place, now.framing.screen);
    frameSeen = now.place;
    const kept = keepInView({
      view: { zoom: s.zoom, pan: s.pan, fit: s.fit }, size: cssSize, ratio: globalThis.devicePixelRatio || 1, w: s.pic.w, h: s.pic.h,
      shape: [geo.css.sw / s.zoom, geo.css.sh / s.zoom], geom: geo.css, framing: now.framing, place: now.place, saved: frameSaved,
      placeChanged: changed && !!frameSaved && Math.abs(s.zoom - frameSaved.zoom) < 1e-9,
    });
    if (!kept) return;
    frameSaved = kept.save;
    store.set(kept.view);
  };
  const keepFrameSoon = soon(keepFrame);

  /** Whether a press now may take a guide: not a view tool, no Space, Ctrl (or Meta) or the Move tool. */
  const mayGrabGuide = (ctrl: boolean): boolean => {
    const tool = router.current();
    return store.get().view === "result" && !tool.nav && !space && (ctrl || tool.id === "move");
  };
  let ctrlHeld = false;
  /** The axis of the guide under the pointer that a press would grab, or null. */
  const hoveredGuide = (): "x" | "y" | null => {
    const pic = store.get().pic;
    const o = views.get();
    if (!pic || !last || !lastLocal || !o.guides || o.guidesLocked || !mayGrabGuide(ctrlHeld)) return null;
    const list = guideList();
    const k = guideNear(last.css, pic, list, lastLocal[0], lastLocal[1]);
    return k === null ? null : list[k]!.axis;
  };
  let lastLocal: [number, number] | null = null;

  /** A left press that grabs a guide or pulls one out of a ruler; gives whether it did. */
  const pressGuide = (e: PointerEvent, p: Pointer): boolean => {
    const pic = store.get().pic;
    const geo = last;
    const ctrl = e.ctrlKey || e.metaKey;
    if (!pic || !geo || e.button !== 0 || !mayGrabGuide(ctrl) || !parts.guides) return false;
    const tools = ctx.tools.get();
    const floating = tools.sel.float != null;
    const mask = tools.sel.mask;
    const inSelection = !!mask && p.inside && mask[p.y * pic.w + p.x] !== 0;
    // The tool claims what it works on: the selection, a floating piece, its live gradient's handles.
    if (router.current().id === "move" ? !ctrl && (floating || !!mask) : ctrl && (inSelection || floating)) return false;
    const gradient = liveGradient(ctx);
    const line = router.current().busy?.(ctx) ? gradient.line() : null;
    if (line && grabAt(line, [p.fx, p.fy], p.scale ?? [1, 1], p.view)) return false;
    const at = local(e);
    const list = guideList();
    const side = store.get().cells && rulers ? rulerAt(rulers, at[0], at[1]) : null;
    let drag: GuideDrag | null = null;
    if (side) {
      if (list.length >= MAX_GUIDES) {
        store.say(TOO_MANY_GUIDES, "error");
        return true;
      }
      drag = startGuideDrag(geo.css, pic, list, null, side === "top" ? "y" : "x", at);
    } else {
      const o = views.get();
      const k = o.guides && !o.guidesLocked ? guideNear(geo.css, pic, list, at[0], at[1]) : null;
      if (k !== null) drag = startGuideDrag(geo.css, pic, list, k, list[k]!.axis, at);
    }
    if (!drag) return false;
    guideDrag = { drag, id: e.pointerId, pointer: at, shift: e.shiftKey, press: p };
    cursor();
    redraw();
    return true;
  };

  const moveGuide = (point: [number, number], shift: boolean) => {
    const pic = store.get().pic;
    if (!guideDrag || !pic || !last) return;
    guideDrag.pointer = point;
    guideDrag.shift = shift;
    const overRuler = store.get().cells && !!rulers && rulerAt(rulers, point[0], point[1]) !== null;
    moveGuideDrag(guideDrag.drag, last.css, pic, point, shift, overRuler);
    redraw();
  };

  const releaseGuide = (e: PointerEvent) => {
    const held = guideDrag;
    guideDrag = null;
    if (!held) return;
    const drop = endGuideDrag(held.drag, guideList());
    if (drop.kind === "click") {
      // A click on a guide that didn't move it is the tool's.
      const p = pointerOf(e, 0) ?? held.press;
      router.press(held.press);
      void router.release(p);
    } else if (drop.kind === "send") {
      void parts.guides!.send(drop.guides, drop.label).then((ok) => ok && drop.say && store.say(drop.say));
    } else if (drop.say) store.say(drop.say);
    cursor();
    redraw();
  };

  const cancelGuide = () => {
    guideDrag = null;
    cursor();
    redraw();
  };

  const down = (e: PointerEvent) => {
    const s = store.get();
    if (clickKey !== null && e.pointerId !== -1) return;
    if (!s.pic) {
      // A document whose picture doesn't convert shows none; a press says why nothing paints.
      const refusal = s.view === "result" && e.button !== 1 && !space ? store.paintRefusal() : null;
      if (refusal !== null) store.say(refusal, "error");
      return;
    }
    if (e.pointerId >= 0) canvas.setPointerCapture?.(e.pointerId);
    e.preventDefault();
    const tool = router.current();
    // The Hand pans in every view: only the other tools move the source under the crop.
    if (s.view === "source" && e.button !== 1 && !space && tool.id !== "hand") {
      const layout = sourceLayout ?? sourceLayoutNow();
      if (e.button !== 2 && layout) placer.press(e.pointerId, [e.clientX, e.clientY], screenOnCanvas(layout));
      return;
    }
    if (e.button === 1 || space || tool.id === "hand") {
      const source = s.view === "source";
      pan = { id: e.pointerId, start: [e.clientX, e.clientY], from: source ? sourcePan : s.pan, source };
      if (!source) store.set({ fit: false });
      cursor();
      return;
    }
    if (s.view === "source") return;
    if (s.view === "result" && tool.id === "frame") {
      // The Frame tool: a left press moves or stretches the placement; the right one does nothing.
      const r = frameRects();
      const [x, y] = local(e);
      if (e.button === 0 && r) placer.press(e.pointerId, [e.clientX, e.clientY], r.screen, handleAt(r.rect, x, y));
      cursor();
      return;
    }
    if (tool.id === "zoom") {
      const [x, y] = local(e);
      zoomAt(store, e.altKey || e.button === 2 ? -1 : 1, globalThis.devicePixelRatio || 1, [x - cssSize[0] / 2, y - cssSize[1] / 2]);
      return;
    }
    if (s.view === "compare") {
      comparing = e.pointerId;
      setCompare(e);
      return;
    }
    if (s.view !== "result") return;
    const p = pointerOf(e, e.button);
    if (!p) return;
    if (pressGuide(e, p)) return;
    const o = views.get();
    const plain = p.button === 0 && !p.shift && !p.alt && !p.ctrl;
    if (plain && o.clickFix && o.strays && tool.id !== "picker" && parts.checks?.fixAtClick(p)) {
      redraw();
      return;
    }
    toolDrag = { id: e.pointerId, button: p.button };
    state.dragging = true;
    router.press(p);
    redraw();
  };

  const setCompare = (e: PointerEvent) => {
    const geo = last;
    if (!geo || geo.css.W <= 0) return;
    const pos = (local(e)[0] - geo.css.ox) / geo.css.W;
    store.set({ comparePos: Math.min(1, Math.max(0, pos)) });
  };

  const hoverTip = (p: Pointer | null) => {
    const pic = store.get().pic;
    const band = pic?.frame?.band ?? 0;
    const over = !!p && !!pic && band > 0 && store.get().view !== "source" && p.fx < 0 && p.fx >= -band && p.fy >= 0 && p.fy < pic.h;
    const tip = over ? FLI_TIP(band * pic!.px[0]) : "";
    if (canvas.title !== tip) canvas.title = tip;
  };

  const move = (e: PointerEvent) => {
    over = true;
    lastEvent = e;
    lastLocal = local(e);
    ctrlHeld = e.ctrlKey || e.metaKey;
    if (guideDrag) {
      if (e.pointerId === guideDrag.id) moveGuide(local(e), e.shiftKey);
      return;
    }
    if (placer.move(e.pointerId, [e.clientX, e.clientY], e.altKey, e.shiftKey)) {
      redraw();
      return;
    }
    if (frameInHand()) {
      const r = frameRects();
      const handle = r ? handleAt(r.rect, ...local(e)) : null;
      if (handle !== frameHover) {
        frameHover = handle;
        redraw();
      }
    }
    if (pan) {
      if (e.pointerId !== pan.id) return;
      const to: [number, number] = [pan.from[0] + e.clientX - pan.start[0], pan.from[1] + e.clientY - pan.start[1]];
      if (pan.source) {
        sourcePan = to;
        sourceLayout = null;
        redraw();
      } else store.set({ pan: to });
      return;
    }
    if (comparing !== null) {
      if (e.pointerId === comparing) setCompare(e);
      return;
    }
    if (toolDrag && e.pointerId !== toolDrag.id) return;
    const p = pointerOf(e, toolDrag?.button ?? 0);
    lastPointer = p;
    const hover: [number, number] | null = p?.inside ? [p.x, p.y] : null;
    if (hover?.[0] !== state.hover?.[0] || hover?.[1] !== state.hover?.[1]) state.hover = hover;
    window.dispatchEvent(new CustomEvent("kelvorin-hover", { detail: hover }));
    hoverTip(p);
    if (store.get().view === "result" && p) {
      router.move(p);
      redraw();
    }
    cursor();
  };

  const up = (e: PointerEvent) => {
    if (clickKey !== null && e.pointerId !== -1) return;
    if (guideDrag && e.pointerId === guideDrag.id) {
      if (e.type === "pointercancel") cancelGuide();
      else releaseGuide(e);
      return;
    }
    if (placer.release(e.pointerId)) {
      // Let go, the view may fit the source and the crop afresh.
      redraw();
      keepFrameSoon();
      cursor();
      return;
    }
    if (pan && e.pointerId === pan.id) {
      pan = null;
      cursor();
      return;
    }
    if (comparing !== null && e.pointerId === comparing) {
      comparing = null;
      return;
    }
    if (!toolDrag || e.pointerId !== toolDrag.id) return;
    const p = pointerOf(e, toolDrag.button);
    toolDrag = null;
    state.dragging = false;
    if (p) void router.release(p);
    else router.cancel();
    redraw();
  };

  const leave = () => {
    over = false;
    state.hover = null;
    lastPointer = null;
    canvas.title = "";
    window.dispatchEvent(new CustomEvent("kelvorin-hover", { detail: null }));
    if (!toolDrag) {
      router.move(null);
      redraw();
    }
  };

  /** Redraws once the wheel's hold on the source view's box has run out. */
  let wheelHold: ReturnType<typeof setTimeout> | null = null;
  const wheel = (e: WheelEvent) => {
    e.preventDefault();
    const lines = e.deltaMode === 1;
    const now = performance.now();
    if (e.altKey && !e.ctrlKey && !e.metaKey) {
      const step = wheelAlt.add(e.deltaY || e.deltaX, lines, now);
      if (step === 0) return;
      const pic = store.get().pic;
      const tool = router.current();
      if (tool.altWheel) tool.altWheel(step, pic, ctx);
      else {
        const brush = ctx.tools.get().brush;
        ctx.tools.setOptions({ brush: step > 0 ? biggerBrush(brush) : smallerBrush(brush) });
      }
      return;
    }
    if ((store.get().view === "source" || frameInHand()) && !e.ctrlKey && !e.metaKey) {
      const layout = frameInHand() ? null : (sourceLayout ?? sourceLayoutNow());
      const rect = layout ? screenOnCanvas(layout) : frameRects()?.screen;
      if (rect) placer.wheel(e.deltaY, lines, local(e), rect, now);
      if (wheelHold) clearTimeout(wheelHold);
      wheelHold = setTimeout(() => {
        wheelHold = null;
        redraw();
        keepFrameSoon();
      }, WHEEL_MERGE_MS + 20);
      return;
    }
    const step = wheelZoom.add(e.deltaY, lines, now);
    if (step === 0) return;
    const [x, y] = local(e);
    zoomAt(store, step, globalThis.devicePixelRatio || 1, [x - cssSize[0] / 2, y - cssSize[1] / 2]);
  };

  /** A press or release of a click key as a pointer event at the last pointer position. */
  const synthetic = (button: number): PointerEvent => {
    const at = lastEvent;
    return {
      pointerId: -1, button, clientX: at?.clientX ?? 0, clientY: at?.clientY ?? 0, shiftKey: !!at?.shiftKey,
      altKey: !!at?.altKey, ctrlKey: !!at?.ctrlKey, metaKey: !!at?.metaKey, preventDefault: () => undefined,
    } as unknown as PointerEvent;
  };
  const clickKeysOn = (): boolean => {
    try {
      return JSON.parse(globalThis.localStorage?.getItem("kelvorin.clickKeys") ?? "null")?.on === true;
    } catch {
      return false;
    }
  };
  const releaseClickKey = () => {
    if (clickKey === null) return;
    const button = clickKey === "Backquote" ? 0 : 2;
    clickKey = null;
    up(synthetic(button));
  };
  const windowMove = (e: PointerEvent) => {
    lastEvent = e;
    if (clickKey !== null) move(synthetic(clickKey === "Backquote" ? 0 : 2));
  };

  /** Keys that reach the canvas before anything else: Escape during a drag, and the click keys. */
  const keyFirst = (e: KeyboardEvent) => {
    if (typing() || modalOpen()) return;
    if (e.key === "Escape" && placer.running()) {
      placer.cancel();
      e.preventDefault();
      e.stopImmediatePropagation();
      redraw();
      return;
    }
    if ((e.key === "Alt" || e.key === "Shift") && placer.running()) placer.refresh(e.altKey, e.shiftKey);
    if (e.key === "Escape" && guideDrag) {
      cancelGuide();
      e.preventDefault();
      e.stopImmediatePropagation();
      return;
    }
    if (e.key === "Shift" && guideDrag) moveGuide(guideDrag.pointer, true);
    if (e.key === "Control" || e.key === "Meta") {
      ctrlHeld = true;
      cursor();
    }
    if (e.key === "Escape" && toolDrag) {
      router.cancel();
      toolDrag = null;
      state.dragging = false;
      e.preventDefault();
      e.stopImmediatePropagation();
      redraw();
      return;
    }
    const isClickKey = e.code === "Backquote" || (e.code === "Digit1" && !e.altKey);
    if (!isClickKey || e.ctrlKey || e.metaKey || !clickKeysOn()) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (clickKey !== null || e.repeat || !over || pan || comparing !== null || toolDrag || placer.running()) return;
    clickKey = e.code;
    down(synthetic(e.code === "Backquote" ? 0 : 2));
  };
  const keyFirstUp = (e: KeyboardEvent) => {
    if ((e.key === "Alt" || e.key === "Shift") && placer.running()) placer.refresh(e.altKey, e.shiftKey);
    if (e.key === "Shift" && guideDrag) moveGuide(guideDrag.pointer, false);
    if (e.key === "Control" || e.key === "Meta") {
      ctrlHeld = false;
      cursor();
    }
    if (clickKey !== null && e.code === clickKey) {
      e.stopImmediatePropagation();
      releaseClickKey();
    }
  };

  const keyDown = (e: KeyboardEvent) => {
    if (typing() || modalOpen()) return;
    if (e.code === "Space" && !e.repeat) {
      space = true;
      e.preventDefault();
      cursor();
    } else if (e.key === "o" && !e.ctrlKey && !e.metaKey && !e.repeat) {
      baseKey = e.code;
      store.set({ showBase: true });
    }
  };
  const keyUp = (e: KeyboardEvent) => {
    if (e.code === "Space" && space) {
      space = false;
      cursor();
    }
    if (baseKey !== null && e.code === baseKey) {
      baseKey = null;
      store.set({ showBase: false });
    }
  };
  const blur = () => {
    releaseClickKey();
    space = false;
    if (baseKey !== null) {
      baseKey = null;
      store.set({ showBase: false });
    }
    cursor();
  };
  const menu = (e: Event) => e.preventDefault();

  const sizes = new ResizeObserver((entries) => {
    for (const entry of entries) {
      const box = entry.contentBoxSize?.[0];
      const w = Math.round(box ? box.inlineSize : entry.contentRect.width);
      const h = Math.round(box ? box.blockSize : entry.contentRect.height);
      cssSize = [w, h];
      const device = entry.devicePixelContentBoxSize?.[0];
      deviceSize = device ? [Math.round(device.inlineSize), Math.round(device.blockSize)] : null;
      const [vw, vh] = store.get().viewport;
      if (vw !== w || vh !== h) store.set({ viewport: [w, h] });
    }
    fit();
    redraw();
  });
  try {
    sizes.observe(canvas, { box: "device-pixel-content-box" });
  } catch {
    sizes.observe(canvas);
  }

  /** Selection outlines march while there is a selection or a floating piece. */
  const ants = () => {
    const sel = ctx.tools.get().sel;
    const marching = !!sel && (sel.mask !== null || sel.float != null);
    if (marching && !antsTimer) {
      antsTimer = setInterval(() => {
        state.ants = (state.ants + 1) % 8;
        redraw();
      }, 150);
    } else if (!marching && antsTimer) {
      clearInterval(antsTimer);
      antsTimer = null;
    }
  };

  const stops: (() => void)[] = [
    store.subscribe((s, previous) => {
      const format = s.doc?.settings.format;
      const before = previous.doc?.settings.format;
      if (format && format !== before) {
        const next = autoCells(store.formatInfo(format), before, s.cells, autoCellsOn);
        autoCellsOn = next.auto;
        if (next.cells !== s.cells) {
          queueMicrotask(() => {
            ownCells = true;
            store.set({ cells: next.cells });
            ownCells = false;
          });
        }
      } else if (s.cells !== previous.cells && !ownCells) {
        autoCellsOn = false;
      }
      if (s.view !== previous.view) {
        canvas.title = "";
        keeper.clear();
        sourceLayout = null;
        sourcePan = [0, 0];
        // Entering the compare view asks for the framed source afresh.
        if (s.view === "compare") compareFor = null;
      }
      if (
        s.pic !== previous.pic || s.fit !== previous.fit || s.pan !== previous.pan || s.view !== previous.view ||
        s.doc?.settings.frame.aspect !== previous.doc?.settings.frame.aspect
      ) fitSoon();
      if (s.view !== previous.view || s.doc?.settings.frame !== previous.doc?.settings.frame || s.sourceSize !== previous.sourceSize || s.pic !== previous.pic) {
        keepFrameSoon();
      }
      redraw();
    }),
    views.subscribe((o, previous) => {
      if (o.border !== previous.border) fitSoon();
      redraw();
    }),
    crt.subscribe((c, previous) => {
      if (c.vic === previous.vic) return;
      fitSoon();
      redraw();
    }),
    ctx.tools.subscribe((t, before) => {
      if (t.tool !== before.tool) keepFrameSoon();
      ants();
      redraw();
      cursor();
    }),
    ctx.brush.subscribe(redraw),
    sketchLook.subscribe(redraw),
    // A stroke's report shows the pixels the cell limits changed.
    ctx.reports.flash.subscribe((f) => {
      if (f.pixels.length > 0) state.flashPixels([...f.pixels]);
    }),
  ];
  const listeners: [EventTarget, string, (e: never) => void, AddEventListenerOptions?][] = [
    [canvas, "pointerdown", down],
    [canvas, "pointermove", move],
    [canvas, "pointerup", up],
    [canvas, "pointercancel", up],
    [canvas, "pointerleave", leave],
    [canvas, "contextmenu", menu],
    [canvas, "wheel", wheel, { passive: false }],
    [window, "keydown", keyDown],
    [window, "keyup", keyUp],
    [window, "blur", blur],
    [window, "keydown", keyFirst, { capture: true }],
    [window, "keyup", keyFirstUp, { capture: true }],
    [window, "pointermove", windowMove],
  ];
  for (const [target, name, run, options] of listeners) target.addEventListener(name, run as EventListener, options);
  ants();
  cursor();
  redraw();

  return {
    geometry: () => last,
    rulers: () => rulers,
    sourceScreen: () => (store.get().view === "source" && sourceLayout ? screenOnCanvas(sourceLayout) : null),
    scales: () => scalerNow() !== null,
    scaleInto(target) {
      const gl = scalerNow();
      if (!gl || !last) return false;
      gl.render(colour, 2 * colourVersion, last.device, target.width, target.height);
      target.getContext("2d")?.drawImage(gl.canvas, 0, 0);
      return true;
    },
    detach() {
      stops.forEach((stop) => stop());
      sizes.disconnect();
      if (frame) cancelAnimationFrame(frame);
      state.redraw = () => undefined;
      for (const [target, name, run, options] of listeners) target.removeEventListener(name, run as EventListener, options);
      if (antsTimer) clearInterval(antsTimer);
      if (wheelHold) clearTimeout(wheelHold);
    },
  };
}
