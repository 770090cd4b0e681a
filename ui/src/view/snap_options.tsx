// The Snap tool's bar: the glyphs the picture needs against the charset, the cells with a character
// of their own with Show and Snap all, the cells the conversion changed, and a hint.

import { counted } from "../client/words";
import { cellsPixels } from "../paint/charset_model";
import { snapAll } from "../tools/snap";
import type { ToolContext } from "../tools/tool";
import { useStore } from "./use_store";

/** The glyph count's text, title and colour of the Snap tool's bar. */
export function glyphCount(r: { glyphs: number; max: number; limit: number; over: number; reserved: number; mode: string }, logo: boolean) {
  let text = `Glyphs ${r.glyphs} / ${r.max}`;
  if (r.limit < r.max) text += ` · limit ${r.limit}`;
  if (r.over > 0) text += ` · ${r.over} too many`;
  const reserved = r.reserved > 0 ? `${r.reserved} reserved, ` : "";
  const blank = logo ? "the blank and full ones" : "the blank one";
  const title = `The glyphs the picture needs (${reserved}${blank} included) and what the ${r.mode === "ecm" ? "ECM charset" : "charset"} holds`;
  const color = r.over > 0 ? "var(--error, #ff5050)" : r.glyphs > r.limit ? "var(--warn, #e0b040)" : undefined;
  return { text, title, color };
}

export function SnapOptions({ ctx }: { ctx: ToolContext }) {
  const pic = useStore(ctx.store, (s) => s.pic);
  const format = useStore(ctx.store, (s) => (s.doc ? ctx.store.formatInfo(s.doc.settings.format) : undefined));
  const view = ctx.chars?.view(pic);
  if (!pic || !view) return <span class="hint">Converting…</span>;
  const { report, model: m } = view;
  const count = glyphCount(report, format?.family === "charset_logo");
  const cellsOf = (list: [number, number][]) => cellsPixels(m, pic.w, list.map(([cx, cy]) => cy * m.cols + cx));
  const lone = report.lone.length;
  return (
    <>
      <span class="snap-count" title={count.title} style={{ color: count.color, fontVariantNumeric: "tabular-nums", minWidth: "16ch", display: "inline-block" }}>
        {count.text}
      </span>
      <span class="snap-group">
        <span
          style={{ minWidth: "33ch", display: "inline-block" }}
          title="Cells whose character no other cell has: each costs a glyph of its own (outlined orange, dashed)"
        >
          {`${counted(lone, "cell", "cells")} with a character of ${lone === 1 ? "its" : "their"} own`}
        </span>
        <button type="button" class="btn small" disabled={lone === 0} onClick={() => ctx.canvas?.flashPixels(cellsOf(report.lone))}>
          Show
        </button>
        <button type="button" class="btn small" disabled={lone === 0} title="Each of them takes the nearest character other cells have (one undo step)" onClick={() => void snapAll(ctx)}>
          Snap all
        </button>
      </span>
      {report.changed.length > 0 && (
        <span class="snap-group">
          <span title="Cells the conversion changed to fit the picture into its characters (Fit into): Show flashes them">
            {`${counted(report.changed.length, "cell", "cells")} changed to fit`}
          </span>
          <button type="button" class="btn small" onClick={() => ctx.canvas?.flashPixels(cellsOf(report.changed))}>
            Show
          </button>
        </span>
      )}
      <span class="hint">Click a cell: it takes the nearest character another cell has.</span>
    </>
  );
}
