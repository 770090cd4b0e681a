// The checks card over the canvas: every check that is on (brightness, strays, jaggies, the
// trace) with its count and controls, folded to a pill on request or when it has no room.

import { useLayoutEffect, useRef, useState } from "preact/hooks";
import type { InterfaceStore } from "../client/interface_store";
import { counted, thousands } from "../client/words";
import type { ToolStateStore } from "../paint/tool_state";
import { useStore } from "../view/use_store";
import { placeCard } from "./card_place";
import { JAGGY_COLOUR, SPECK_COLOUR, STRAY_COLOUR } from "./check_marks";
import type { Checks } from "./checks";
import type { CanvasHandle } from "./picture_canvas";
import { TOP_RULER, type Rect, type RulerLayout } from "./rulers";
import type { ViewOptions } from "./view_options";
import { createStore } from "../client/store";
import { spritesOverBitmap } from "../engine/format_family";
import { previewChanges, previewSentence, type ResolvedPreview, type SpritePreviews } from "./sprite_previews";

const NO_PREVIEW = createStore<ResolvedPreview>({ pic: null, asked: null, px: null, info: null, busy: false, error: null });

const STRAYS_TITLE =
  "Pixels with no neighbor of their color (the 8 around them), where a slip of the hand leaves one. Not marked: pixels in a regular pattern (a checkerboard, an ordered dither), grain in crowds (error diffusion), and pixels between their neighbors in lightness (anti-aliasing, shading steps). Still marked: a lone pixel lighter or darker than everything around it, so a highlight or a star too. To fix one alone, tick Fix by click and click the pixel itself (a click beside it paints as usual). Specks: two such pixels touching.";
const JAGGIES_TITLE =
  "Steps of a staircase (a 1-pixel line or the edge between two areas) out of line with the steps beside them, like the 1 in 3-3-1-3-3 or in 1-2-1-3. A heuristic: only clean lines and edges are judged (two colors, or three where the third runs along the edge as an outline or a shading band), never dithers or noisy areas, and steady curves (1-1-2-3-5) and straight lines of two step lengths (2-2-3-2-2-3) pass.";
const NO_ROOM = "The checks: no room for the card beside the Preview or the Ramps window. Click to show it over them";

function Close({ what, off }: { what: string; off: () => void }) {
  return (
    <button type="button" class="close" title={`Turn off ${what}`} onClick={off}>
      ×
    </button>
  );
}

/** The rectangle the rulers run along: the screen's border around the picture, or the picture's edge where a ruler is pinned. */
function rulerBorder(rulers: RulerLayout, geo: { ox: number; oy: number; W: number; H: number }): Rect {
  const x = rulers.pinned.left ? geo.ox : rulers.left[0] + rulers.left[2];
  const y = rulers.pinned.top ? geo.oy : rulers.top[1] + TOP_RULER;
  return [x, y, (rulers.pinned.right ? geo.ox + geo.W : rulers.right[0]) - x, geo.oy + geo.H - y];
}

export interface ChecksCardProps {
  store: InterfaceStore;
  views: ViewOptions;
  tools: ToolStateStore;
  checks: Checks;
  canvas: { current: CanvasHandle | null };
  /** The resolved-clashes preview and what its Apply runs; no Preview row without them. */
  previews?: SpritePreviews;
  resolve?: () => void;
}

const SPRITE_PREVIEW_TITLE =
  "The picture as Edit ▸ Clashes ▸ Resolve clashes would make it: sprites placed and pinned where your painting needs them (outside the sprite-free zones; the new ones boxed, dashed), then every cell still clashing recolored as the C64 shows it. Nothing changes until Apply.";
const RECOLOR_PREVIEW_TITLE = "The picture with its clashing cells recolored, as Recolor clashing cells and an export make it. Nothing changes until Apply.";

export function ChecksCard({ store, views, tools, checks, canvas, previews, resolve }: ChecksCardProps) {
  const o = useStore(views, (v) => v);
  const pic = useStore(store, (s) => s.pic);
  const view = useStore(store, (s) => s.view);
  const hasSource = useStore(store, (s) => s.sourceImage !== null);
  const cells = useStore(store, (s) => s.cells);
  // The card is placed again when the picture moves on the canvas.
  useStore(store, (s) => s.viewport);
  useStore(store, (s) => s.zoom);
  useStore(store, (s) => s.pan);
  const sel = useStore(tools, (s) => s.sel);
  const format = useStore(store, (s) => s.doc?.settings.format as string | undefined);
  const resolved = useStore(previews?.resolved ?? NO_PREVIEW, (p) => p);
  const card = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ x: number; y: number; over: boolean; free: boolean }>({ x: 10, y: 10, over: false, free: true });
  const [asked, setAsked] = useState(false);
  const autoFolded = useRef<string | null>(null);
  const preview = o.resolved && !!previews;
  const shownChecks = [o.luma !== "off", o.strays, o.jaggies, o.trace && view === "result", preview];
  const key = shownChecks.join();
  const on = !!pic && (view === "result" || view === "compare") && shownChecks.some(Boolean);

  useLayoutEffect(() => {
    const el = card.current;
    if (!el || !on) return;
    const area = el.parentElement!.getBoundingClientRect();
    const rect = (e: Element): [number, number, number, number] => {
      const r = e.getBoundingClientRect();
      return [r.left - area.left, r.top - area.top, r.width, r.height];
    };
    const panels = [...document.querySelectorAll(".float-panel")].map(rect);
    const noticeEl = document.querySelector(".update-notice");
    const geo = canvas.current?.geometry()?.css;
    const rulers = cells && geo ? canvas.current?.rulers() : null;
    const r = el.getBoundingClientRect();
    const at = placeCard({
      canvas: [area.width, area.height],
      card: [r.width, r.height],
      rulers: rulers ? { border: rulerBorder(rulers, geo!), left: rulers.left[2], top: TOP_RULER, right: rulers.right[0] } : null,
      panels,
      notice: noticeEl ? rect(noticeEl) : null,
    });
    if (at.x !== place.x || at.y !== place.y || at.over !== place.over || at.free !== place.free) setPlace(at);
    // A card covering more than a third of the picture in view folds itself, once each time it is shown.
    if (geo && autoFolded.current !== key && !o.folded) {
      autoFolded.current = key;
      const visW = Math.max(0, Math.min(area.width, geo.ox + geo.W) - Math.max(0, geo.ox));
      const visH = Math.max(0, Math.min(area.height, geo.oy + geo.H) - Math.max(0, geo.oy));
      const ix = Math.max(0, Math.min(at.x + r.width, geo.ox + geo.W) - Math.max(at.x, geo.ox));
      const iy = Math.max(0, Math.min(at.y + r.height, geo.oy + geo.H) - Math.max(at.y, geo.oy));
      if (visW * visH > 0 && ix * iy > (visW * visH) / 3) views.set({ folded: true });
    }
  });

  if (!on || !pic) return null;
  const info = format ? store.formatInfo(format) : undefined;
  const spriteFormat = spritesOverBitmap(info);
  const stray = o.strays ? checks.strays(pic) : null;
  const jag = o.jaggies ? checks.jaggies(pic).length : 0;
  const floating = sel.float != null;
  const selection = sel.mask !== null;
  const found = stray ? stray.strays.length + stray.specks.length : 0;
  const folded = o.folded || (!place.free && !asked);
  const style = { left: `${place.x}px`, top: `${place.y}px` };
  const stop = (e: Event) => e.stopPropagation();

  if (folded) {
    return (
      <button
        ref={card as never}
        type="button"
        class={`views-hud folded pill${place.over ? " over" : ""}`}
        style={style}
        title={o.folded ? "The checks: show the card" : NO_ROOM}
        onPointerDown={stop}
        onWheel={stop}
        onClick={() => (o.folded ? views.set({ folded: false }) : setAsked(true))}
      >
        <span class="part">Checks</span>
        {o.luma !== "off" && <span class="part">Brightness</span>}
        {stray && (
          <span class="part">
            <span class="key ring" style={{ borderColor: STRAY_COLOUR }} />
            {thousands(found)}
          </span>
        )}
        {o.jaggies && (
          <span class="part">
            <span class="key box" style={{ borderColor: JAGGY_COLOUR }} />
            {thousands(jag)}
          </span>
        )}
        {o.trace && view === "result" && <span class="part">Trace</span>}
        {preview && <span class="part">Preview</span>}
        <span class="chev">▾</span>
      </button>
    );
  }

  const cleanWhere = selection ? "in the selection" : "all over the picture (it asks first when that is more than a few; select an area to clean up only there, or tick Fix by click and click a stray to fix it)";
  return (
    <div ref={card} class={`views-hud${place.over ? " over" : ""}`} style={style} onPointerDown={stop} onWheel={stop}>
      <div class="head">
        <span class="name">Checks</span>
        <button type="button" class="fold" title="Fold the card to a pill" onClick={() => views.set({ folded: true })}>
          ▴
        </button>
      </div>
      {o.luma !== "off" && (
        <div class="row" title="The picture in brightness only: how C64 artists check contrast and readability. Painting works as usual.">
          <span class="name">Brightness</span>
          <span class="seg">
            <button type="button" class={o.luma === "lstar" ? "on" : undefined} title="Each color's own lightness (CIELAB L*) in this palette" onClick={() => views.set({ luma: "lstar" })}>
              Lightness
            </button>
            <button type="button" class={o.luma === "levels" ? "on" : undefined} title="The VIC-II's 9 luma levels: colors the chip gives one brightness show as one gray" onClick={() => views.set({ luma: "levels" })}>
              9 levels
            </button>
          </span>
          <Close what="the brightness view" off={() => views.set({ luma: "off" })} />
        </div>
      )}
      {stray && (
        <div class="row" title={STRAYS_TITLE}>
          <span class="key ring" style={{ borderColor: STRAY_COLOUR }} />
          <span class="num">{counted(stray.strays.length, "stray", "strays")}</span>
          {o.specks && (
            <>
              <span class="key ring" style={{ borderColor: SPECK_COLOUR }} />
              <span class="num">{counted(stray.specks.length, "speck", "specks")}</span>
            </>
          )}
          <label class="check" title="Mark 2-pixel specks too (and clean them up)">
            <input type="checkbox" checked={o.specks} onChange={(e) => views.set({ specks: (e.target as HTMLInputElement).checked })} />
            Specks
          </label>
          <label class="check" title="On: a click on a stray (or speck) fixes it alone, with any tool; a click beside it paints. Off: the tools paint as usual, rings or not.">
            <input type="checkbox" checked={o.clickFix} onChange={(e) => views.set({ clickFix: (e.target as HTMLInputElement).checked })} />
            Fix by click
          </label>
          <button
            type="button"
            class="btn small clean"
            disabled={floating || found === 0}
            title={floating ? "Place the floating piece first" : `Each stray takes the color most of its neighbors have, ${cleanWhere}; the Cells option keeps the cell limits`}
            onClick={() => void checks.cleanUp()}
          >
            {selection ? "Clean up selection" : "Clean up"}
          </button>
          <Close what="the stray-pixel marks" off={() => views.set({ strays: false })} />
        </div>
      )}
      {o.jaggies && (
        <div class="row" title={JAGGIES_TITLE}>
          <span class="key box" style={{ borderColor: JAGGY_COLOUR }} />
          <span class="num">{counted(jag, "jaggy", "jaggies")}</span>
          <Close what="the jaggies marks" off={() => views.set({ jaggies: false })} />
        </div>
      )}
      {o.trace && view === "result" && (
        <div class="row" title="The source picture over your painting, lined up with it, to paint from">
          <span class="name">Trace</span>
          {hasSource ? (
            <>
              <span class="seg">
                <button type="button" class={o.traceMode === "over" ? "on" : undefined} title="The source over the whole picture" onClick={() => views.set({ traceMode: "over" })}>
                  Over
                </button>
                <button type="button" class={o.traceMode === "under" ? "on" : undefined} title="The source over the conversion only: your hand edits on top" onClick={() => views.set({ traceMode: "under" })}>
                  Under
                </button>
              </span>
              <input
                type="range"
                min={5}
                max={100}
                step={5}
                title="The source's opacity"
                value={Math.round(o.traceOpacity * 100)}
                onInput={(e) => views.set({ traceOpacity: Number((e.target as HTMLInputElement).value) / 100 })}
                onDblClick={() => views.set({ traceOpacity: 0.4 })}
              />
              <span class="num">{`${Math.round(o.traceOpacity * 100)}%`}</span>
            </>
          ) : (
            <span class="none">no source picture</span>
          )}
          <Close what="the tracing" off={() => views.set({ trace: false })} />
        </div>
      )}
      {preview && (
        <div class="row preview-row" title={spriteFormat ? SPRITE_PREVIEW_TITLE : RECOLOR_PREVIEW_TITLE}>
          <span class="name">Preview</span>
          <span class="num">{previewSentence(resolved, info?.family === "sprite_sheet" ? "sprite" : "cell")}</span>
          <button
            type="button"
            class="btn small"
            disabled={floating || resolved.busy || resolved.pic !== pic || !previewChanges(resolved.info)}
            title={floating ? "Place the floating piece first" : "Make the picture what the preview shows (one step; Undo takes it back)"}
            onClick={() => resolve?.()}
          >
            Apply
          </button>
          <Close what="the preview" off={() => views.set({ resolved: false })} />
        </div>
      )}
    </div>
  );
}
