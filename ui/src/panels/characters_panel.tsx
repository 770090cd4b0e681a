// The "Characters" panel of the charset formats: the characters the picture needs against the limit
// and the charset, every character as a small picture, the near-duplicates with their merges, and
// a large editor of the selected character's glyph.

import { useEffect, useRef, useState } from "preact/hooks";
import { counted } from "../client/words";
import type { Pic } from "../client/picture";
import { NO_EDIT } from "../engine/document";
import type { CharsetView } from "../paint/charset_data";
import { piecePixels, seeThroughColor } from "../paint/floating_piece";
import type { FloatingPiece } from "../paint/piece";
import { colorsOf, editCharacter, mergeCharacters } from "../paint/charset_edits";
import {
  cellsPixels, charColorModel, codeAt, deriveCharset, glyphKey, mergeSaving, replacementPixels, sameAs, type CharsetChar, type CharsetModel,
} from "../paint/charset_model";
import { CollapsiblePanel } from "../view/controls";
import { useStore } from "../view/use_store";
import type { PanelDeps } from "./panel_deps";
import {
  budgetOf, charLabel, charTooltip, clashText, codeColors, countLine, countState, countTitle, editorHint, fits,
  fixedRefusal, headerText, headerTitle, mergeLabel, mergeNotice, misfitText, nearHint, orderTitle, sameNotice,
  strokeCode, strokeLine, type Budget,
} from "./characters_rules";

type Order = "charset" | "uses" | "near";

const LIVE_MS = 120;
const CODE_NAMES = ["$D021", "$D022", "$D023"];

/** The pixels of a character's cells, to flash on the canvas. */
function charPixels(m: CharsetModel, pic: Pic, c: CharsetChar): number[] {
  return cellsPixels(m, pic.w, c.cells);
}

const shownOf = (pic: Pic, i: number, v: number): number => (v === NO_EDIT ? (pic.base[i] ?? 0) : v & 15);

/**
 * The shown values being previewed over the picture: a floating piece (its holes, then its painted
 * pixels) and the canvas's stroke preview, unless that is the sketch layer's; null when none.
 */
function previewValues(pic: Pic, piece: FloatingPiece | null, clear: number, preview: Map<number, number> | null): Map<number, number> | null {
  if (!piece && !preview) return null;
  const out = new Map<number, number>();
  if (piece) {
    piece.from?.forEach((i, k) => out.set(i, shownOf(pic, i, piece.hole[k] ?? NO_EDIT)));
    const mask = piecePixels(piece, pic.w, pic.h, clear);
    for (let j = 0; j < piece.h; j++) {
      for (let i = 0; i < piece.w; i++) {
        const at = (piece.y + j) * pic.w + piece.x + i;
        if (piece.x + i >= 0 && piece.x + i < pic.w && mask[at]) out.set(at, piece.pix[j * piece.w + i]! & 15);
      }
    }
  }
  for (const [i, v] of preview ?? []) out.set(i, shownOf(pic, i, v));
  return out;
}

function Glyph({ m, c, bytes, size, pic }: { m: CharsetModel; c: CharsetChar; bytes: readonly number[]; size: number; pic: Pic }) {
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const canvas = ref.current;
    const g = canvas?.getContext("2d");
    if (!canvas || !g) return;
    const colors = codeColors(m, c);
    const img = g.createImageData(m.cw, 8);
    for (let y = 0; y < 8; y++) {
      for (let x = 0; x < m.cw; x++) {
        const rgb = pic.palette[colors[codeAt(bytes, m.cw, x, y)]!] ?? [0, 0, 0];
        img.data.set([rgb[0], rgb[1], rgb[2], 255], (y * m.cw + x) * 4);
      }
    }
    g.putImageData(img, 0, 0);
  });
  return <canvas ref={ref} width={m.cw} height={8} style={{ width: `${size}px`, height: `${size}px`, imageRendering: "pixelated" }} />;
}

function BigGlyph(props: {
  m: CharsetModel; c: CharsetChar; bytes: readonly number[]; pic: Pic;
  onDown(x: number, y: number): boolean; onMove(x: number, y: number): void; onUp(): void; onCancel(): void;
}) {
  const { m, c, bytes, pic } = props;
  const ref = useRef<HTMLCanvasElement>(null);
  const drawing = useRef(false);
  const ratio = globalThis.devicePixelRatio || 1;
  const side = 160;
  useEffect(() => {
    const canvas = ref.current;
    const g = canvas?.getContext("2d");
    if (!canvas || !g) return;
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    const colors = codeColors(m, c);
    const pw = side / m.cw;
    const ph = side / 8;
    for (let y = 0; y < 8; y++) {
      for (let x = 0; x < m.cw; x++) {
        const rgb = pic.palette[colors[codeAt(bytes, m.cw, x, y)]!] ?? [0, 0, 0];
        g.fillStyle = `rgb(${rgb[0]},${rgb[1]},${rgb[2]})`;
        g.fillRect(x * pw, y * ph, pw, ph);
      }
    }
    g.fillStyle = "rgba(124,140,255,.45)";
    for (let x = 0; x <= m.cw; x++) g.fillRect(Math.min(side - 1, x * pw), 0, 1, side);
    for (let y = 0; y <= 8; y++) g.fillRect(0, Math.min(side - 1, y * ph), side, 1);
  });
  const at = (e: PointerEvent): [number, number] => {
    const r = (e.currentTarget as HTMLElement).getBoundingClientRect();
    return [Math.floor(((e.clientX - r.left) / r.width) * m.cw), Math.floor(((e.clientY - r.top) / r.height) * 8)];
  };
  return (
    <canvas
      ref={ref}
      class={`cs-big${c.fixed ? " fixed" : ""}`}
      width={side * ratio}
      height={side * ratio}
      style={{ width: `${side}px`, height: `${side}px` }}
      onPointerDown={(e) => {
        if (e.button !== 0) return;
        const [x, y] = at(e);
        if (!props.onDown(x, y)) return;
        drawing.current = true;
        (e.currentTarget as HTMLElement).setPointerCapture?.(e.pointerId);
      }}
      onPointerMove={(e) => drawing.current && props.onMove(...at(e))}
      onPointerUp={() => {
        if (!drawing.current) return;
        drawing.current = false;
        props.onUp();
      }}
      onPointerCancel={() => {
        if (!drawing.current) return;
        drawing.current = false;
        props.onCancel();
      }}
    />
  );
}

interface Shared {
  deps: PanelDeps;
  view: CharsetView;
  budget: Budget;
  total: number;
  misfits: Set<number>;
}

/** Hovers a character and, unless the cells view is on or the Snap tool is current, flashes its cells. */
function point({ deps, view }: Shared, k: number): void {
  const c = view.model.chars[k]!;
  deps.chars.selection.set({ hover: c.key });
  if (deps.store.get().cells || deps.tools.get().tool === "snap") return;
  deps.canvas.flashPixels(charPixels(view.model, view.pic, c));
}

function Grid(props: Shared & { order: Order }) {
  const { deps, view, budget, misfits, order } = props;
  const { model: m, near, groups } = view;
  const sel = useStore(deps.chars.selection, (s) => s.sel);
  const hover = useStore(deps.chars.selection, (s) => s.hover);
  const selected = deps.chars.selected(m);
  const all = m.chars.map((_, k) => k);
  const lists =
    order === "charset" ? [all] : order === "uses" ? [[...all].sort((a, b) => m.chars[a]!.cells.length - m.chars[b]!.cells.length || a - b)] : groups;
  void sel;
  return (
    <div class="cs-grid" onPointerLeave={() => deps.chars.selection.set({ hover: null })}>
      {lists.map((list) => (
        <div class="cs-group">
          {list.map((k) => {
            const c = m.chars[k]!;
            const nears = near[k]!.length;
            const cls = ["cs-char", selected === k && "sel", hover === c.key && "hover", misfits.has(k) && "clash",
              c.cells.length === 1 && "lone", c.fixed && "fixed"].filter(Boolean).join(" ");
            return (
              <button
                type="button"
                class={cls}
                title={charTooltip(budget, c, k, nears, misfits.has(k))}
                onPointerEnter={() => point(props, k)}
                onClick={() => {
                  const store = deps.chars.selection;
                  if (selected === k) store.set({ sel: null });
                  else store.set({ sel: { key: c.key, cell: c.cells[0] ?? -1 }, reveal: store.get().reveal + 1 });
                }}
              >
                <Glyph m={m} c={c} bytes={c.bytes} size={24} pic={view.pic} />
                <span class="cs-uses">
                  {c.cells.length}
                  {nears > 0 ? "≈" : ""}
                </span>
              </button>
            );
          })}
        </div>
      ))}
    </div>
  );
}

function NearRows(props: Shared & { index: number; notice(text: string): void }) {
  const { deps, view, budget, total, index } = props;
  const { model: m, near } = view;
  const c = m.chars[index]!;
  const list = near[index]!;
  if (list.length === 0) return null;
  const free = list.filter((n) => !m.chars[n.index]!.fixed).map((n) => n.index);
  const oneFits = fits(budget, total, 1);
  const merge = async (target: number, sources: number[]) => {
    const label = mergeLabel(sources.length);
    const cellCount = sources.reduce((n, s) => n + m.chars[s]!.cells.length, 0);
    const done = await mergeCharacters(deps.store, view.pic, m, target, sources, label);
    if (!done.ok) return;
    props.notice(mergeNotice(budget, m, target, sources, cellCount, done.pixels, total));
  };
  return (
    <div class="cs-near">
      <div class="cs-sub">
        Near-duplicates
        {free.length > 1 && (
          <button type="button" class="btn small" title="Their cells all take this character’s pattern (one undo step)" onClick={() => void merge(index, free)}>
            {`Merge all ${free.length} into this one${fits(budget, total, free.length) ? " (fits)" : ""}`}
          </button>
        )}
      </div>
      {list.map(({ index: k, d }) => {
        const o = m.chars[k]!;
        const label = o.fixed ? `${o.fixed[0]!.toUpperCase()}${o.fixed.slice(1)} (always in)` : charLabel(budget, k);
        const primaryInto = !o.fixed && (!!c.fixed || o.cells.length <= c.cells.length);
        return (
          <div
            class="cs-near-row"
            onPointerEnter={() => point(props, k)}
            onPointerLeave={() => deps.chars.selection.set({ hover: null })}
          >
            <Glyph m={m} c={o} bytes={o.bytes} size={32} pic={view.pic} />
            <span class="cs-near-label">
              {label} <span class="hint">{`${counted(d, "pixel", "pixels")} off · ${counted(o.cells.length, "cell", "cells")}`}</span>
            </span>
            {!o.fixed && (
              <button
                type="button"
                class={`btn small${oneFits && primaryInto ? " primary" : ""}`}
                title={`Its ${counted(o.cells.length, "cell", "cells")} take this character’s pattern: ${total - 1} / ${budget.limit} characters`}
                onClick={() => void merge(index, [k])}
              >
                {`Merge into this one${oneFits ? " (fits)" : ""}`}
              </button>
            )}
            {!c.fixed && (
              <button
                type="button"
                class={`btn small${oneFits && !primaryInto ? " primary" : ""}`}
                title={`This character’s ${counted(c.cells.length, "cell", "cells")} take ${o.fixed ? `the ${o.fixed} character’s` : "its"} pattern: ${total - 1} / ${budget.limit} characters`}
                onClick={() => void merge(k, [index])}
              >
                {`Merge this into it${oneFits ? " (fits)" : ""}`}
              </button>
            )}
          </div>
        );
      })}
    </div>
  );
}

function Editor(props: Shared & { index: number; pending: number[] | null; setPending(g: number[] | null): void; notice(text: string): void }) {
  const { deps, view, budget, index, pending, setPending } = props;
  const { model: m, pic } = view;
  const c = m.chars[index]!;
  const [paintCode, setPaintCode] = useState(3);
  const stroke = useRef<{ code: number; last: [number, number]; bytes: number[] } | null>(null);
  const ref = useRef<HTMLDivElement>(null);
  const reveal = useStore(deps.chars.selection, (s) => s.reveal);
  useEffect(() => ref.current?.scrollIntoView?.({ block: "nearest" }), [reveal]);
  const bytes = pending ?? c.bytes;
  const show = (next: number[] | null) => {
    setPending(next);
    deps.canvas.setPreview(next ? replacementPixels(m, pic, [{ index, bytes: next, colors: colorsOf(m, c) }]) : null);
  };
  const commit = async (next: number[]) => {
    show(null);
    if (glyphKey(next) === glyphKey(c.bytes)) return;
    const other = sameAs(m, index, next);
    const old = deps.chars.selection.get().sel;
    const cell = c.cells[0] ?? -1;
    const perChar = !!m.model?.perChar;
    const key = perChar && m.model?.mode !== "ecm" && c.color != null ? `${glyphKey(next)}:${c.color}` : glyphKey(next);
    deps.chars.selection.set({ sel: { key: perChar && m.model?.mode === "ecm" ? "" : key, cell } });
    const done = await editCharacter(deps.store, pic, m, index, next, colorsOf(m, c));
    if (!done.ok) {
      deps.chars.selection.set({ sel: old });
      return;
    }
    const text = sameNotice(budget, m, index, other);
    if (text) props.notice(text);
  };
  const colors = codeColors(m, c);
  const swatch = (code: number) => {
    const rgb = pic.palette[colors[code]!] ?? [0, 0, 0];
    return `rgb(${rgb[0]},${rgb[1]},${rgb[2]})`;
  };
  return (
    <div class="cs-editor" ref={ref}>
      <div class="cs-head">
        <b>{charLabel(budget, index)}</b>{" "}
        <span class="hint">{`${c.fixed ? `${c.fixed}, always in the charset · ` : ""}${counted(c.cells.length, "cell", "cells")}`}</span>{" "}
        <button
          type="button"
          class="btn small"
          title="Flash the cells that use it"
          disabled={c.cells.length === 0}
          onClick={() => deps.canvas.flashPixels(charPixels(m, pic, c))}
        >
          Show
        </button>
      </div>
      <BigGlyph
        m={m}
        c={c}
        bytes={bytes}
        pic={pic}
        onDown={(x, y) => {
          if (c.fixed) {
            props.notice(fixedRefusal(c.fixed, budget.logo));
            return false;
          }
          const code = strokeCode(m, bytes, x, y, paintCode);
          const next = strokeLine(bytes, m.cw, [x, y], [x, y], code);
          stroke.current = { code, last: [x, y], bytes: next };
          show(next);
          return true;
        }}
        onMove={(x, y) => {
          const s = stroke.current;
          if (!s || (s.last[0] === x && s.last[1] === y)) return;
          s.bytes = strokeLine(s.bytes, m.cw, s.last, [x, y], s.code);
          s.last = [x, y];
          show(s.bytes);
        }}
        onUp={() => {
          const s = stroke.current;
          stroke.current = null;
          if (s) void commit(s.bytes);
        }}
        onCancel={() => {
          stroke.current = null;
          show(null);
        }}
      />
      {m.cw === 4 && !c.fixed && (
        <div class="cs-codes">
          Paints{" "}
          {[0, 1, 2, 3].map((code) => {
            const name = `%${code.toString(2).padStart(2, "0")}`;
            const what = code < 3 ? CODE_NAMES[code]! : m.model?.perChar ? "the character's color" : "each cell's own color";
            return (
              <button type="button" class={`cs-code${code === paintCode ? " sel" : ""}`} title={`Paint ${name}: ${what}`} onClick={() => setPaintCode(code)}>
                <span class="swatch" style={{ background: swatch(code) }} />
                {name}
              </button>
            );
          })}
        </div>
      )}
      <div class="hint">{editorHint(m, c, budget.logo)}</div>
      <NearRows {...props} />
    </div>
  );
}

export function CharactersPanel({ deps }: { deps: PanelDeps }) {
  const pic = useStore(deps.store, (s) => s.pic);
  const format = useStore(deps.store, (s) => (s.doc ? deps.store.formatInfo(s.doc.settings.format) : undefined));
  const [order, setOrder] = useState<Order>("charset");
  const [pending, setPending] = useState<number[] | null>(null);
  const [live, setLive] = useState<CharsetModel | null>(null);
  useStore(deps.chars.selection, (s) => s.sel);
  const view = deps.chars.view(pic);
  // The live count lays what the canvas previews over the picture, at most once every 120 ms.
  useEffect(() => {
    if (!view) return;
    let last = 0;
    let shownFor: [Map<number, number> | null, FloatingPiece | null] = [null, null];
    const update = () => {
      const now = Date.now();
      if (now - last < LIVE_MS) return;
      last = now;
      const preview = deps.canvas.preview && !deps.canvas.sketch ? deps.canvas.preview : null;
      const piece = deps.tools.get().sel.float;
      if (preview === shownFor[0] && piece === shownFor[1]) return;
      shownFor = [preview, piece];
      const clear = seeThroughColor(deps.tools.get().transparent, deps.store.get().secondary);
      const over = previewValues(view.pic, piece, clear, preview);
      setLive(over ? deriveCharset(view.pic, view.model.model, over) : null);
    };
    globalThis.addEventListener?.("kelvorin-frame", update);
    return () => globalThis.removeEventListener?.("kelvorin-frame", update);
  }, [view]);
  if (!view || !format || (format.family !== "chars" && format.family !== "charset_logo")) return null;
  const { model: m, report } = view;
  const budget = budgetOf(report, format.family === "charset_logo");
  const index = deps.chars.selected(m);
  const pendingModel = pending !== null && index !== null
    ? deriveCharset(view.pic, charColorModel(report, view.pic.palette), replacementPixels(m, view.pic, [{ index, bytes: pending, colors: colorsOf(m, m.chars[index]!) }]))
    : null;
  const counting = pendingModel ?? live ?? m;
  const total = budget.reserved + counting.chars.length;
  const state = countState(budget, total);
  const rendered = budget.reserved + m.chars.length;
  // The render's clashing cells: a repaired one can't show as painted; another marks a character that doesn't fit.
  const misfits = new Set<number>();
  let clashing = 0;
  for (const { cx, cy } of view.pic.clash ?? []) {
    const cell = cy * m.cols + cx;
    if (cx >= m.cols || cell >= m.byCell.length) continue;
    if (m.codes?.[cell]?.clash) clashing++;
    else misfits.add(m.byCell[cell]!);
  }
  const withNear = view.near.filter((l) => l.length > 0).length;
  const saving = mergeSaving(m, view.groups);
  const shared: Shared = { deps, view, budget, total: rendered, misfits };
  const notice = (text: string) => deps.reports.notice(text);
  const header = (
    <span class={`cs-total${state ? ` ${state}` : ""}`} title={headerTitle(budget)}>
      {headerText(budget, total)}
    </span>
  );
  return (
    <CollapsiblePanel title="Characters" extra={header}>
      <div class={`cs-count${state ? ` ${state}` : ""}`} title={countTitle(budget)}>
        {countLine(budget, total)}
      </div>
      {misfits.size > 0 && <div class="cs-error">{misfitText(misfits.size)}</div>}
      {clashing > 0 && <div class="cs-error">{clashText(clashing)}</div>}
      <div class="hint">{nearHint(budget, rendered, withNear, saving)}</div>
      <div class="seg cs-order" role="group">
        {([
          ["charset", "Charset", orderTitle(budget.logo)],
          ["uses", "Fewest uses", "The rarest first: each costs a glyph for few cells"],
          ["near", "Near-duplicates", "Only the characters with near-duplicates, in groups"],
        ] as [Order, string, string][]).map(([value, label, title]) => (
          <button type="button" class={order === value ? "on" : undefined} aria-pressed={order === value} title={title} onClick={() => setOrder(value)}>
            {label}
          </button>
        ))}
      </div>
      <Grid {...shared} order={order} />
      {index !== null && <Editor {...shared} index={index} pending={pending} setPending={setPending} notice={notice} />}
    </CollapsiblePanel>
  );
}
