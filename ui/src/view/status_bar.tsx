// The status bar: the picture's size and facts, the message and the recent notes. Facts give way
// in rank order when the bar is too narrow for them.

import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { hasSprites } from "../engine/format_family";
import { cellRule } from "../paint/cell_rules";
import type { InterfaceStore } from "../client/interface_store";
import type { Messages } from "../client/messages";
import { pixelReadout, sizeReadout, widestReadout } from "../client/readout";
import { clashText, itemsToHide, STATUS_MARGIN, statusItems, type StatusKey } from "../client/status_items";
import { clickClashes, clickWholeCells, wholeCellsShown, type StatusButtonDeps } from "../client/status_buttons";
import { useStore } from "./use_store";
import { readPreferences } from "../dialogs/preferences";

const GAP = 16;

function Readout({ store }: { store: InterfaceStore }) {
  const pic = useStore(store, (s) => s.pic);
  const init = useStore(store, (s) => s.init);
  const format = useStore(store, (s) => (s.doc ? store.formatInfo(s.doc.settings.format) : undefined));
  const guides = useStore(store, (s) => s.cells);
  const settings = useStore(store, (s) => s.doc?.settings ?? null);
  const rule = useMemo(() => (pic && hasSprites(format) ? cellRule(pic, settings, format) : null), [pic, settings, format]);
  const [point, setPoint] = useState<[number, number] | null>(null);
  useEffect(() => {
    const hover = (e: Event) => setPoint(((e as CustomEvent).detail as [number, number] | null) ?? null);
    window.addEventListener("kelvorin-hover", hover);
    return () => window.removeEventListener("kelvorin-hover", hover);
  }, []);
  const pixel = pic && point ? pixelReadout(pic, init, format, point, guides, rule) : null;
  const rgb = pixel ? (pic!.palette[pixel.color] ?? [0, 0, 0]) : null;
  return (
    <span class="readout">
      {pic && <span class="sizer" aria-hidden="true">{widestReadout(pic, init, format)}</span>}
      <span class="now">
        {pixel ? (
          <>
            {pixel.at}
            <span class="sw" style={{ background: `rgb(${rgb!.join(",")})` }} />
            {pixel.text}
            {pixel.sprite && (
              <span class="sprite-at" title={pixel.sprite.title}>
                {pixel.sprite.label}
                {pixel.sprite.colors.map((c, k) => (
                  <span class={k === pixel.sprite!.off ? "sw off-here" : "sw"} style={{ background: `rgb(${(pic!.palette[c] ?? [0, 0, 0]).join(",")})` }} />
                ))}
              </span>
            )}
          </>
        ) : (
          sizeReadout(pic)
        )}
      </span>
    </span>
  );
}

function timeOfDay(at: number): string {
  const d = new Date(at);
  return `${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
}

function NotesPop({ messages, close }: { messages: Messages; close(): void }) {
  const notes = useStore(messages.store, (s) => s.notes);
  useEffect(() => {
    const press = (e: PointerEvent) => {
      const target = e.target as Element;
      if (!target.closest(".notes-pop") && !target.closest(".notes-btn")) close();
    };
    const key = (e: KeyboardEvent) => {
      if (e.key === "Escape" && !document.querySelector(".modal-back")) close();
    };
    window.addEventListener("pointerdown", press, true);
    window.addEventListener("keydown", key);
    return () => {
      window.removeEventListener("pointerdown", press, true);
      window.removeEventListener("keydown", key);
    };
  }, [close]);
  return (
    <div class="notes-pop" role="dialog" aria-label="Recent notes">
      <h4>Recent notes</h4>
      {notes.map((n) => (
        <div class={`note${n.kind === "error" ? " error" : ""}`}>
          <span class="at">{timeOfDay(n.at)}</span> {n.text}
        </div>
      ))}
    </div>
  );
}

/** The buttons' actions, and a way to hear the tool options they read change. */
export interface StatusButtons extends StatusButtonDeps {
  subscribe(listener: () => void): () => void;
}

const WHOLE_CELLS_TITLE =
  "Whole cells is on: painting fills every cell it reaches (Shift+W, or Edit ▸ Cell limits ▸ Whole cells). Click to turn it off.";

export function StatusBar({ store, messages, buttons }: { store: InterfaceStore; messages: Messages; buttons?: StatusButtons }) {
  const [, setTick] = useState(0);
  useEffect(() => buttons?.subscribe(() => setTick((t) => t + 1)), [buttons]);
  const whole = buttons !== undefined && wholeCellsShown(buttons);
  const shown = useStore(messages.store, (s) => s.shown);
  const anyNotes = useStore(messages.store, (s) => s.notes.length > 0);
  const pic = useStore(store, (s) => s.pic);
  const doc = useStore(store, (s) => s.doc);
  const init = useStore(store, (s) => s.init);
  const palette = pic?.palette ?? [];
  // The run preferences are read at each drawing: their change event re-measures the bar.
  const items = statusItems(pic, doc, init, readPreferences().run.ntsc);
  const [notesOpen, setNotesOpen] = useState(false);
  const [hidden, setHidden] = useState<Set<StatusKey>>(new Set());
  const bar = useRef<HTMLElement>(null);
  const slot = useRef<HTMLSpanElement>(null);
  const [width, setWidth] = useState(0);
  const [clipped, setClipped] = useState(false);

  useEffect(() => {
    const node = bar.current;
    if (!node) return;
    const observer = new ResizeObserver(() => setWidth(node.clientWidth));
    observer.observe(node);
    const remeasure = () => setWidth(-node.clientWidth);
    window.addEventListener("kelvorin-runprefs", remeasure);
    return () => {
      observer.disconnect();
      window.removeEventListener("kelvorin-runprefs", remeasure);
    };
  }, []);

  useLayoutEffect(() => {
    const node = bar.current;
    if (!node) return;
    const style = getComputedStyle(node);
    const inner = node.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const fixed = [...node.querySelectorAll<HTMLElement>(":scope > .readout, :scope > .whole-cells, :scope > .notes-btn")].reduce((sum, el) => sum + el.offsetWidth + GAP, 0);
    const widths = [...node.querySelectorAll<HTMLElement>(":scope > [data-item]")].map((el) => ({
      key: el.dataset.item as StatusKey,
      width: el.scrollWidth,
    }));
    const next = itemsToHide(inner - fixed - STATUS_MARGIN, widths, GAP);
    if ([...next].join() !== [...hidden].join()) setHidden(next);
  }, [pic, doc, init, width, anyNotes, whole]);

  // Measured after the items have given way: the slot's room is what they leave.
  useLayoutEffect(() => {
    const node = slot.current;
    const cut = !!node && !!shown && node.scrollWidth > node.clientWidth + 1;
    if (cut !== clipped) setClipped(cut);
  });

  return (
    <footer ref={bar} class="statusbar" role="status">
      <Readout store={store} />
      {whole && (
        <button type="button" class="whole-cells linkish" title={WHOLE_CELLS_TITLE} onClick={() => clickWholeCells(buttons!)}>
          Whole cells on
        </button>
      )}
      {items.map((item) => {
        const cls = `item ${item.key}${item.warn ? " warn" : ""}${hidden.has(item.key) ? " gone" : ""}`;
        const inner = (
          <>
            {item.lead}
            {item.swatch !== undefined && (
              <span class="sw" style={{ background: `rgb(${(palette[item.swatch] ?? [0, 0, 0]).join(",")})` }} />
            )}
            {item.text}
          </>
        );
        if (item.key === "clash" && buttons && pic && doc)
          return (
            <button
              type="button"
              data-item={item.key}
              class={cls}
              title={item.title}
              onClick={() => clickClashes(buttons, clashText(store.formatInfo(doc.settings.format), pic.clash.length))}
            >
              {inner}
            </button>
          );
        return (
          <span data-item={item.key} class={cls} title={item.title}>
            {inner}
          </span>
        );
      })}
      <span ref={slot} class={`msg${shown?.kind === "error" ? " error" : ""}`} title={shown?.text} onClick={() => shown && setNotesOpen(true)}>
        {shown?.text ?? ""}
      </span>
      {clipped && shown && !notesOpen && (
        <div class={`msg-full${shown.kind === "error" ? " error" : ""}`} aria-hidden="true">
          {shown.text}
        </div>
      )}
      {anyNotes && (
        <button
          type="button"
          class={`notes-btn linkish${notesOpen ? " mode-on" : ""}`}
          title="The last notes, in full"
          onClick={() => setNotesOpen(!notesOpen)}
        >
          Notes
        </button>
      )}
      {notesOpen && <NotesPop messages={messages} close={() => setNotesOpen(false)} />}
    </footer>
  );
}
