// Edits of whole characters: a new glyph for every cell of a character, or several characters
// merged into one. The character formats paint the cells' pixels as hand edits; the charset logo
// shows them at once and sends the engine's charset commands, putting them back when one fails.

import type { InterfaceStore } from "../client/interface_store";
import type { Pic } from "../client/picture";
import { NO_EDIT } from "../engine/document";
import type { Glyph } from "../engine/tools";
import { applyLocally, sendPaint } from "./paint_edits";
import { asEdits, replacementPixels, type CharsetChar, type CharsetModel, type Replacement } from "./charset_model";

/** The edit-layer values of shown values, leaving out the pixels whose edit they already are. */
export function editsOf(model: CharsetModel, pic: Pic, pixels: ReadonlyMap<number, number>): Map<number, number> {
  const out = new Map<number, number>();
  for (const [i, v] of asEdits(model, pic.base, pixels)) if (v !== (pic.layer[i] ?? NO_EDIT)) out.set(i, v);
  return out;
}

/** The colours a replacement gives with colours per character: the character's own, by bank. */
export function colorsOf(model: CharsetModel, c: CharsetChar): (number | null)[] | undefined {
  if (!model.model?.perChar) return undefined;
  return c.colors ? [...c.colors] : [c.color ?? null];
}

export interface CharsetCommit {
  /** Whether the document took it. */
  ok: boolean;
  /** The pixels it changed. */
  pixels: number;
}

/**
 * Commits replacements as one undo step: for the character formats a paint of their pixels, for the
 * charset logo the command `send` makes once the pixels are shown. Nothing to change sends nothing.
 */
export async function commitReplacements(
  store: InterfaceStore,
  pic: Pic,
  model: CharsetModel,
  replacements: Replacement[],
  label: string,
  logoCommand: () => Promise<boolean>,
): Promise<CharsetCommit> {
  const pixels = replacementPixels(model, pic, replacements);
  const edits = editsOf(model, pic, pixels);
  if (edits.size === 0) return { ok: true, pixels: 0 };
  if (model.model) {
    const step = await sendPaint(store, pic, edits, label, new Map());
    return { ok: step !== undefined, pixels: pixels.size };
  }
  const shown = applyLocally(pic, edits);
  store.set({ pic: shown });
  const ok = await logoCommand();
  // The document did not change: the pixels shown ahead of it go back.
  if (!ok && store.get().pic === shown) store.set({ pic });
  return { ok, pixels: pixels.size };
}

/** A new glyph for a character: the logo through `charset_set`. */
export function editCharacter(store: InterfaceStore, pic: Pic, model: CharsetModel, index: number, bytes: number[], colors?: (number | null)[]): Promise<CharsetCommit> {
  const old = model.chars[index]!.bytes as Glyph;
  const label = "Edit character";
  return commitReplacements(store, pic, model, [{ index, bytes, colors }], label, () =>
    store.apply("charset_set", { pairs: [[[...old], [...bytes]]], label }),
  );
}

/**
 * The merge's replacements: the sources take the target's glyph; with ECM colours per character each
 * takes the target's colour (or that of a source merged before it) on every background that has one.
 */
export function mergeReplacements(model: CharsetModel, target: number, sources: number[]): Replacement[] {
  const t = model.chars[target]!;
  const perChar = !!model.model?.perChar;
  const ecm = model.model?.mode === "ecm";
  let known = perChar && ecm ? [...(t.colors ?? [null, null, null, null])] : null;
  return sources.map((index) => {
    const s = model.chars[index]!;
    if (!perChar) return { index, bytes: [...t.bytes] };
    if (!known) return { index, bytes: [...t.bytes], colors: [t.color ?? s.color ?? null] };
    const colors = known.map((c, k) => c ?? s.colors?.[k] ?? null);
    known = colors;
    return { index, bytes: [...t.bytes], colors };
  });
}

/** Merges characters into one; the logo's step takes the engine's label, which is the same. */
export function mergeCharacters(store: InterfaceStore, pic: Pic, model: CharsetModel, target: number, sources: number[], label: string): Promise<CharsetCommit> {
  const into = [...model.chars[target]!.bytes];
  return commitReplacements(store, pic, model, mergeReplacements(model, target, sources), label, () =>
    store.apply("charset_merge", { from: sources.map((s) => [...model.chars[s]!.bytes]), into }),
  );
}
