// The question dialog: the pending question of the question store, with its answer buttons.

import { useEffect, useRef, useState } from "preact/hooks";
import type { PendingQuestion, Questions } from "../client/question";
import { Modal } from "./modal";
import { useStore } from "./use_store";

function Ask({ q }: { q: PendingQuestion }) {
  const [text, setText] = useState(q.input?.value ?? "");
  const input = useRef<HTMLInputElement>(null);
  const cancel = useRef<HTMLButtonElement>(null);
  const yes = useRef<HTMLButtonElement>(null);
  const alt = useRef<HTMLButtonElement>(null);
  const blank = q.input !== undefined && text.trim() === "";

  useEffect(() => {
    if (q.input) {
      input.current?.focus();
      input.current?.select();
    } else (q.alt ? alt : yes).current?.focus();
  }, [q]);

  useEffect(() => {
    // Taken before any other handler of the page.
    const key = (e: KeyboardEvent) => {
      if (e.key !== "Escape" && e.key !== "Enter") return;
      e.preventDefault();
      e.stopImmediatePropagation();
      if (e.key === "Escape") return q.answer(false);
      const focused = document.activeElement;
      if (focused === cancel.current) return q.answer(false);
      if (focused === alt.current) return q.answer("alt", text);
      if (focused !== yes.current && q.alt) return q.answer("alt", text);
      if (!blank) q.answer(true, text);
    };
    window.addEventListener("keydown", key, true);
    return () => window.removeEventListener("keydown", key, true);
  }, [q, text, blank]);

  return (
    <Modal label={q.title} role="alertdialog" escapeCloses={false} class="ask" onClose={() => q.answer(false)}>
      <h3>{q.title}</h3>
      <p class="ask-text">{q.text}</p>
      {q.input && (
        <input
          ref={input}
          class="ask-input"
          maxLength={60}
          aria-label={q.input.label}
          value={text}
          onInput={(e) => setText((e.target as HTMLInputElement).value)}
        />
      )}
      <div class="actions">
        <button ref={cancel} type="button" class="btn" onClick={() => q.answer(false)}>
          Cancel
        </button>
        <button
          ref={yes}
          type="button"
          class={`btn${q.alt ? "" : " primary"}${q.danger ? " danger" : ""}`}
          disabled={blank}
          onClick={() => q.answer(true, text)}
        >
          {q.ok}
        </button>
        {q.alt && (
          <button ref={alt} type="button" class="btn primary" onClick={() => q.answer("alt", text)}>
            {q.alt}
          </button>
        )}
      </div>
    </Modal>
  );
}

const keys = new WeakMap<PendingQuestion, number>();
let nextKey = 1;

function keyOf(q: PendingQuestion): number {
  let key = keys.get(q);
  if (key === undefined) keys.set(q, (key = nextKey++));
  return key;
}

export function AskDialog({ questions }: { questions: Questions }) {
  const q = useStore(questions.store, (s) => s.question);
  return q ? <Ask key={keyOf(q)} q={q} /> : null;
}
