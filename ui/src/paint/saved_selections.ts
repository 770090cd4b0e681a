// The saved-selection operations the Selections panel and the Select menu share: save, update,
// load with a combining mode, rename and delete. The masks stay in the engine, kept with the
// document; the interface sends the current mask and takes a loaded one back.

import { messageOf, type SendCommand } from "../client/command";
import type { InterfaceStore } from "../client/interface_store";
import type { Questions } from "../client/question";
import type { Toasts } from "../client/toast";
import type { RunInTurn } from "../client/turn";
import { combineMasks, maskToSave, proposedSelectionName, selectionNamed, type CombineMode } from "./saved_selection_rules";
import type { ToolStateStore } from "./tool_state";
import { piecePixels, seeThroughColor } from "./floating_piece";

export interface SavedSelectionDeps {
  store: InterfaceStore;
  tools: ToolStateStore;
  questions: Questions;
  toasts: Toasts;
  send: SendCommand;
  inTurn: RunInTurn;
  showKeys(text: string): string;
}

export const NOTHING_TO_SAVE = "Select something first (Ctrl+A selects everything).";
const SAVE_TEXT = "A name to load it by later (Select ▸ Load selection, or the Selections panel).";

export type SavedSelections = ReturnType<typeof createSavedSelections>;

export function createSavedSelections(deps: SavedSelectionDeps) {
  const { store, tools, questions } = deps;

  /** The rendered picture's size and pixel shape. */
  function picture(): { w: number; h: number; px: [number, number] } | null {
    const { pic, doc } = store.get();
    if (!pic || !doc) return null;
    const px = store.formatInfo(doc.settings.format)?.px ?? [1, 1];
    return { w: pic.w, h: pic.h, px: [px[0], px[1]] };
  }

  /** What a save would keep now, or null. */
  function toSave(): Uint8Array | null {
    const p = picture();
    if (!p) return null;
    const { sel, transparent } = tools.get();
    const piece = sel.float;
    const painted = piece ? piecePixels(piece, p.w, p.h, seeThroughColor(transparent, store.get().secondary)) : null;
    return maskToSave(sel.mask, p.w, p.h, painted);
  }

  async function send(name: string, mask: Uint8Array, said: string): Promise<boolean> {
    const p = picture()!;
    const done = await store.apply("save_selection", { name, w: p.w, h: p.h, px: p.px }, mask);
    if (done) store.say(said);
    return done;
  }

  async function save(): Promise<void> {
    const mask = toSave();
    if (!mask) {
      deps.toasts.toast(deps.showKeys(NOTHING_TO_SAVE), { kind: "warn" });
      return;
    }
    const list = () => store.get().doc?.selections ?? [];
    let typed = proposedSelectionName(list());
    for (;;) {
      const name = await questions.askText({
        title: "Save selection",
        text: SAVE_TEXT,
        ok: "Save",
        input: { value: typed, label: "Selection name" },
      });
      if (name === undefined) return;
      const existing = selectionNamed(list(), name);
      if (existing) {
        const replace = await questions.confirm({
          title: "Replace the selection?",
          text: `There's already a selection called ${existing.name}. Replace it with the current selection?`,
          ok: "Replace",
        });
        if (!replace) {
          typed = name;
          continue;
        }
      }
      await send(name, mask, `Saved the selection ${name}.`);
      return;
    }
  }

  async function update(name: string): Promise<void> {
    const mask = toSave();
    if (mask) await send(name, mask, `Updated the selection ${name}.`);
  }

  async function load(name: string, mode: CombineMode): Promise<void> {
    if (!store.get().pic) return;
    await store.placePendingPieces();
    const p = picture();
    if (!p) return;
    let bytes: Uint8Array;
    try {
      bytes = (await deps.inTurn(() => deps.send("load_selection", { name, w: p.w, h: p.h, px: p.px }))).bytes;
    } catch (error) {
      store.say(messageOf(error), "error");
      return;
    }
    const now = store.get().pic;
    // The picture's size changed while the mask was on its way: it fits another picture.
    if (!now || now.w !== p.w || now.h !== p.h || bytes.length < p.w * p.h) return;
    const loaded = bytes.subarray(0, p.w * p.h);
    if (!loaded.some((v) => v !== 0)) {
      deps.toasts.toast(`Nothing of ${name} is inside this picture.`);
      return;
    }
    tools.setSel({ mask: combineMasks(tools.get().sel.mask, loaded, mode) });
  }

  async function rename(name: string): Promise<void> {
    let typed = name;
    let text = `A new name for ${name}.`;
    for (;;) {
      const to = await questions.askText({ title: "Rename selection", text, ok: "Rename", input: { value: typed, label: "Selection name" } });
      if (to === undefined || to === name) return;
      // Only another selection's name is taken: "A" may become "a".
      const other = (store.get().doc?.selections ?? []).find((s) => s.name !== name && selectionNamed([s], to));
      if (!other) {
        await store.apply("rename_selection", { name, to });
        return;
      }
      typed = to;
      text = `There's already a selection called ${other.name}. Another name for ${name}?`;
    }
  }

  const remove = (name: string) => store.apply("delete_selection", { name });

  return { save, update, load, rename, remove, canSave: () => toSave() !== null };
}
