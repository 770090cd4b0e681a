// The grow and shrink dialog of the selection: by how many pixels, square or round corners, and
// for shrinking whether the picture's edge counts. Enter applies, Escape cancels.

import { useEffect, useRef, useState } from "preact/hooks";
import "./grow_shrink.css";
import { morphCount, morphHint, readMorphPrefs, type MorphDialog, type MorphKind, type MorphPrefs } from "../paint/selection";
import type { MorphShape } from "../paint/selection_masks";
import { showKeys } from "../keys/key_text";
import { Seg } from "../view/controls";
import { Modal } from "../view/modal";
import { useStore } from "../view/use_store";

const SQUARE_TIP = "As far each way and diagonally: corners stay square";
const ROUND_TIP = "As far in every direction in the picture's pixels: corners round off (on wide pixels, twice as wide as tall on the screen)";

function GrowShrink({ kind, onApply, onClose }: { kind: MorphKind; onApply(prefs: MorphPrefs): void; onClose(): void }) {
  const start = readMorphPrefs();
  const [text, setText] = useState(String(start.n));
  const [shape, setShape] = useState(start.shape);
  const [edge, setEdge] = useState(start.edge);
  const field = useRef<HTMLInputElement>(null);
  const n = morphCount(text);
  const hint = morphHint(text);
  const verb = kind === "grow" ? "Grow" : "Shrink";
  const apply = () => n !== null && onApply({ n, shape, edge });

  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);

  useEffect(() => {
    // Taken before the rest of the page hears them; a button with the focus keeps Enter.
    const key = (e: KeyboardEvent) => {
      if (e.key !== "Escape" && e.key !== "Enter") return;
      if (e.key === "Enter" && document.activeElement?.closest(".grow-shrink button")) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      if (e.key === "Escape") onClose();
      else apply();
    };
    window.addEventListener("keydown", key, true);
    return () => window.removeEventListener("keydown", key, true);
  });

  return (
    <Modal label={`${verb} selection`} class="grow-shrink" escapeCloses={false} onClose={onClose}>
      <h3>{`${verb} selection`}</h3>
      <div class="row">
        <span class="lbl">By</span>
        <input
          ref={field}
          class="num"
          aria-label="Pixels"
          inputMode="numeric"
          value={text}
          onInput={(e) => setText((e.target as HTMLInputElement).value)}
        />
        <span>{text === "1" ? "pixel" : "pixels"}</span>
      </div>
      <Seg<MorphShape>
        value={shape}
        onChange={setShape}
        options={[
          { value: "square", label: "Square", title: SQUARE_TIP },
          { value: "round", label: "Round", title: ROUND_TIP },
        ]}
      />
      {kind === "shrink" && (
        <label class="check" title="Off: the picture's edge doesn't shrink a selection that reaches it">
          <input type="checkbox" checked={edge} onChange={(e) => setEdge((e.target as HTMLInputElement).checked)} />
          Shrink from the picture's edge too
        </label>
      )}
      <p class={hint.error ? "hint bad" : "hint"}>{hint.text}</p>
      <p class="hint">{showKeys("Selection changes aren't undo steps: Ctrl+Z undoes the last change to the picture.")}</p>
      <div class="actions">
        <button type="button" class="btn" onClick={onClose}>
          Cancel
        </button>
        <button type="button" class="btn primary" disabled={n === null} onClick={apply}>
          {verb}
        </button>
      </div>
    </Modal>
  );
}

/** The dialog while the store says it is open. */
export function GrowShrinkDialog({ dialog, onApply }: { dialog: MorphDialog; onApply(kind: MorphKind, prefs: MorphPrefs): void }) {
  const open = useStore(dialog, (s) => s.open);
  if (!open) return null;
  const close = () => dialog.set({ open: null });
  return (
    <GrowShrink
      key={open}
      kind={open}
      onClose={close}
      onApply={(prefs) => {
        close();
        onApply(open, prefs);
      }}
    />
  );
}
