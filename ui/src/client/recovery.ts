// The offer of the copies of unsaved work that a run which ended unexpectedly left behind.

import type { RecoveryCopy } from "../engine/shell";
import type { Answer, Question } from "./question";
import { counted } from "./words";

export function recoveryTitle(i: number, n: number): string {
  return n > 1 ? `Restore unsaved work? (${i} of ${n})` : "Restore unsaved work?";
}

function lastComponent(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}

export function recoveryText(copy: RecoveryCopy): string {
  const meta = copy.meta;
  const name = meta?.source || meta?.imported;
  const what = meta?.path ? `the project ${lastComponent(meta.path)}` : name ? `a picture (${name})` : "a picture";
  const age = copy.minutes_ago;
  const when = age === null || age === undefined ? "" : age < 2 ? " from a moment ago" : ` from ${Math.floor(age)} minutes ago`;
  const edits = meta && meta.edits > 0 ? ` · ${counted(meta.edits, "pixel", "pixels")} edited` : "";
  return `Kelvorin found ${what} with unsaved changes${when}${edits}, kept when it last closed unexpectedly. Cancel keeps it for next time.`;
}

export interface RecoveryDeps {
  /** The list of copies, asked directly (not through the chain). */
  list(): Promise<RecoveryCopy[] | undefined>;
  dirty(): boolean;
  askThree(question: Question & { alt: string }): Promise<Answer>;
  /** `apply("recover", {id})`. */
  restore(id: string): Promise<unknown>;
  discard(id: string): Promise<unknown>;
}

/** Offers each copy in turn until one is restored or the user changes the document. */
export async function offerRecovery(deps: RecoveryDeps): Promise<void> {
  const copies = (await deps.list()) ?? [];
  for (const [at, copy] of copies.entries()) {
    if (deps.dirty()) return;
    const answer = await deps.askThree({
      title: recoveryTitle(at + 1, copies.length),
      text: recoveryText(copy),
      ok: "Discard it",
      danger: true,
      alt: "Restore",
    });
    if (answer === "alt") {
      await deps.restore(copy.id);
      return;
    }
    if (answer === true) await deps.discard(copy.id).catch(() => undefined);
  }
}
