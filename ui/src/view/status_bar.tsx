// The status bar: the picture's size and format, the busy state, the message and the recent notes.

import { useEffect, useState } from "preact/hooks";
import type { InterfaceStore } from "../client/interface_store";
import type { Messages } from "../client/messages";
import { useStore } from "./use_store";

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

export function StatusBar({ store, messages }: { store: InterfaceStore; messages: Messages }) {
  const shown = useStore(messages.store, (s) => s.shown);
  const anyNotes = useStore(messages.store, (s) => s.notes.length > 0);
  const pic = useStore(store, (s) => s.pic);
  const format = useStore(store, (s) => (s.doc ? store.formatInfo(s.doc.settings.format)?.name : undefined));
  const edits = useStore(store, (s) => s.doc?.edits ?? 0);
  const [notesOpen, setNotesOpen] = useState(false);

  return (
    <footer class="statusbar" role="status">
      <span class="readout">{pic ? `${pic.w} × ${pic.h}` : ""}</span>
      {format && <span class="item">{format}</span>}
      {edits > 0 && <span class="item">{`${edits.toLocaleString("en-US")} ${edits === 1 ? "pixel" : "pixels"} edited`}</span>}
      <span
        class={`msg${shown?.kind === "error" ? " error" : ""}`}
        title={shown?.text}
        onClick={() => shown && setNotesOpen(true)}
      >
        {shown?.text ?? ""}
      </span>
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
