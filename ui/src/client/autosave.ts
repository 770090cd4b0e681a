// Autosave: every 30 seconds while the document is dirty, sent outside the chain; the command layer
// decides what to write, and a failure waits for the next tick.

export const AUTOSAVE_MS = 30_000;

export interface AutosaveDeps {
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(timer: unknown): void;
  dirty(): boolean;
  autosave(): Promise<unknown>;
}

/** Gives the function that stops it. */
export function startAutosave(deps: AutosaveDeps): () => void {
  const timer = deps.setInterval(() => {
    if (deps.dirty()) deps.autosave().catch(() => undefined);
  }, AUTOSAVE_MS);
  return () => deps.clearInterval(timer);
}
