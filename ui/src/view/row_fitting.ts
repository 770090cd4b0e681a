// Fitting the options bar's controls into rows: children wrap as the width needs, hints take the
// room left (cut off with their text as tooltip), separators never start or end a row, and the
// first row never runs under the view controls. The row count only grows while the width and the
// tool stay.

export const ROW_GAP = 6;
export const COLUMN_GAP = 12;
/** A hint keeps its place on the first row with this much room. */
export const HINT_ROOM = 80;

/** The row count remembered for one width of the bar. */
export interface RowMemory {
  width: number;
  rows: number;
}

export function rowMemory(): RowMemory {
  return { width: 0, rows: 1 };
}

/** The remembered count after a fitting: a new width starts afresh, the same width only grows. */
export function rememberRows(memory: RowMemory, width: number, rows: number): RowMemory {
  return width !== memory.width ? { width, rows } : { width, rows: Math.max(memory.rows, rows) };
}

const isSep = (el: HTMLElement) => el.classList.contains("opt-sep");
const isHint = (el: HTMLElement) => el.classList.contains("hint");

interface Placed {
  el: HTMLElement;
  row: number;
  left: number;
  right: number;
  top: number;
  bottom: number;
}

function clampHint(el: HTMLElement, lines: number, rowHeight: number, maxWidth: number | null): void {
  const line = rowHeight + ROW_GAP;
  Object.assign(el.style, {
    display: "-webkit-box",
    webkitBoxOrient: "vertical",
    webkitLineClamp: String(lines),
    overflow: "hidden",
    lineHeight: `${line}px`,
    maxHeight: `${lines * line}px`,
    textWrap: "balance",
    whiteSpace: "normal",
    alignSelf: "flex-start",
    marginTop: `${-ROW_GAP / 2}px`,
    marginBottom: `${-ROW_GAP / 2}px`,
  });
  if (maxWidth !== null) el.style.maxWidth = `${Math.max(0, maxWidth)}px`;
  el.dataset.clamped = "1";
}

function unclamp(el: HTMLElement): void {
  for (const k of ["display", "webkitBoxOrient", "webkitLineClamp", "overflow", "lineHeight", "maxHeight", "textWrap", "whiteSpace", "alignSelf"] as const) el.style[k] = "";
  delete el.dataset.clamped;
}

/**
 * Lays the children of `area` out in rows; `limit` is the first row's right edge (client
 * coordinates). Gives the rows used and the new memory.
 */
export function fitRows(area: HTMLElement, limit: number, memory: RowMemory, rowHeight: number): { rows: number; memory: RowMemory } {
  const children = [...area.children] as HTMLElement[];
  // 1. Undo the last fitting.
  for (const el of children) {
    if (isSep(el)) {
      el.style.display = "";
      el.style.visibility = "";
    }
    el.style.marginTop = el.style.marginBottom = el.style.marginRight = el.style.maxWidth = "";
    if (isHint(el)) unclamp(el);
  }
  // 2. Short children sit in the middle of their row.
  for (const el of children) {
    if (isSep(el)) continue;
    const h = el.getBoundingClientRect().height;
    if (h < rowHeight) el.style.marginTop = el.style.marginBottom = `${(rowHeight - h) / 2}px`;
  }
  const areaRight = area.getBoundingClientRect().right - parseFloat(getComputedStyle(area).paddingRight || "0");
  const later = (row: number) => memory.rows - 1 > row;

  const measure = (): Placed[] => {
    const out: Placed[] = [];
    let row = -1;
    let bottom = -Infinity;
    for (const el of children) {
      if (el.style.display === "none" || getComputedStyle(el).display === "none") continue;
      const r = el.getBoundingClientRect();
      if (row < 0 || r.top >= bottom - 1) {
        row++;
        bottom = r.bottom;
      } else bottom = Math.max(bottom, r.bottom);
      out.push({ el, row, left: r.left, right: r.right, top: r.top, bottom: r.bottom });
    }
    return out;
  };

  const pushDown = (placed: Placed[], at: number): boolean => {
    const me = placed[at]!;
    for (let k = at - 1; k >= 0; k--) {
      const before = placed[k]!;
      if (before.row !== me.row) return false;
      if (isSep(before.el)) continue;
      const current = parseFloat(before.el.style.marginRight || "0");
      before.el.style.marginRight = `${current + Math.max(1, areaRight - before.right)}px`;
      return true;
    }
    return false;
  };

  let placed = measure();
  /** Children that stay on the first row, held to its room. */
  const held = new Set<HTMLElement>();
  for (let pass = 0; pass < 2 * children.length + 1; pass++) {
    placed = measure();
    let changed = false;
    // c. Nothing on the first row runs under the view controls.
    for (let k = 0; k < placed.length && !changed; k++) {
      const p = placed[k]!;
      if (p.row !== 0 || isSep(p.el) || p.right <= limit + 0.5 || held.has(p.el)) continue;
      const room = limit - p.left;
      const keepsRoom = isHint(p.el) && room >= HINT_ROOM && !later(0);
      if (!keepsRoom && pushDown(placed, k)) {
        changed = true;
        break;
      }
      if (isHint(p.el) && later(0)) clampHint(p.el, memory.rows, rowHeight, room);
      else p.el.style.maxWidth = `${Math.max(0, room)}px`;
      held.add(p.el);
      changed = true;
    }
    if (changed) continue;
    // d, e. Hints: down to a row with room, or clamped to the rows there are.
    for (let k = 0; k < placed.length && !changed; k++) {
      const p = placed[k]!;
      if (!isHint(p.el)) continue;
      const end = p.row === 0 ? limit : areaRight;
      const room = end - p.left;
      const first = k === 0 || placed[k - 1]!.row !== p.row;
      const overflows = p.el.scrollWidth > p.el.clientWidth + 1 || p.right > end + 0.5;
      if (!first && (room < HINT_ROOM || (overflows && later(p.row)))) {
        if (pushDown(placed, k)) changed = true;
      } else if (first && !p.el.dataset.clamped && overflows && later(p.row)) {
        clampHint(p.el, memory.rows - p.row, rowHeight, p.row === 0 ? room : null);
        changed = true;
      }
    }
    if (changed) continue;
    // f. Separators: none opens a row or follows another; one closing a row keeps its space unseen.
    for (let k = 0; k < placed.length && !changed; k++) {
      const p = placed[k]!;
      if (!isSep(p.el) || p.el.style.visibility === "hidden") continue;
      const prev = placed[k - 1];
      const next = placed[k + 1];
      if (!prev || prev.row !== p.row || isSep(prev.el)) {
        p.el.style.display = "none";
        changed = true;
      } else if (!next || next.row !== p.row) {
        p.el.style.visibility = "hidden";
        changed = true;
      }
    }
    if (!changed) break;
  }
  placed = measure();
  const rows = placed.length === 0 ? 1 : Math.max(...placed.map((p) => p.row)) + 1;
  const next = rememberRows(memory, Math.round(area.getBoundingClientRect().width), rows);
  area.style.minHeight = `${next.rows * rowHeight + (next.rows - 1) * ROW_GAP}px`;
  // 7. A hint cut off shows its whole text as its tooltip.
  for (const el of area.querySelectorAll<HTMLElement>(":scope > .hint, :scope > .opt-keep > .hint")) {
    if (el.title && el.dataset.cut === undefined) continue;
    const cut = el.scrollWidth > el.clientWidth + 1 || el.scrollHeight > el.clientHeight + 1;
    if (cut) {
      el.title = el.textContent ?? "";
      el.dataset.cut = "";
    } else if (el.dataset.cut !== undefined) {
      el.removeAttribute("title");
      delete el.dataset.cut;
    }
  }
  window.dispatchEvent(new CustomEvent("kelvorin-optrows"));
  return { rows, memory: next };
}
