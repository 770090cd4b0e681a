// The selection basics painting needs: everything, nothing, the other pixels.

import type { ToolStateStore } from "./tool_state";

export function selectAll(tools: ToolStateStore, w: number, h: number): void {
  tools.setSel({ mask: new Uint8Array(w * h).fill(1) });
}

export function deselect(tools: ToolStateStore): void {
  tools.setSel({ mask: null });
}

/** Exactly the unselected pixels; with nothing selected, everything. */
export function inverse(tools: ToolStateStore, w: number, h: number): void {
  const mask = tools.get().sel.mask;
  const out = new Uint8Array(w * h);
  for (let i = 0; i < out.length; i++) out[i] = mask && mask.length === out.length && mask[i] ? 0 : 1;
  tools.setSel({ mask: out });
}

/** The reason Deselect is disabled, or null. */
export function deselectWhy(tools: ToolStateStore): string | null {
  return tools.get().sel.mask ? null : "Nothing is selected";
}
