// The page's key, paste and browser drop handling, over the page's parts.

import { showsWelcome } from "../client/interface_store";
import { attachKeyHandler, attachPasteHandler, clickKeyButton, clickKeysOn } from "../keys/key_handler";
import { pickRole } from "../panels/sheet_role_keys";
import { nudgeSelection } from "../paint/selection";
import type { PageParts } from "./parts";

/** The tools the arrows nudge the selection with: the Move tool and the selection tools. */
const NUDGING_TOOLS: ReadonlySet<string> = new Set(["move", "marquee", "lasso", "wand"]);

/** Installs the key, paste and browser drop handling; gives the function that removes them. */
export function attachPageKeys(parts: PageParts): () => void {
  const { store, files, modalOpen } = parts;
  const stops = [
    attachKeyHandler({
      store,
      tools: parts.tools,
      router: parts.router,
      ctx: parts.toolContext,
      actions: () => parts.orderedActions,
      modalOpen,
      inShell: parts.shell.inShell,
      nudge: (dx, dy, byCells) => {
        const { pieces } = parts.toolContext;
        const tool = parts.tools.get().tool;
        if (!NUDGING_TOOLS.has(tool) && !pieces.floating()) return false;
        return nudgeSelection({ store, tools: parts.tools, pieces }, dx, dy, byCells, tool === "move");
      },
      roleKey: (e) => {
        // Over the canvas with click keys on, 1 is the right button's key.
        if (clickKeyButton(e, clickKeysOn()) !== null && document.querySelector(".canvas-area:hover")) return false;
        const notice = pickRole(e, parts.sheetRoles.roleColors(), (slot, color) => store.set(slot === "primary" ? { primary: color } : { secondary: color }));
        if (notice !== null) parts.toasts.toast(notice);
        return notice !== null;
      },
    }),
    attachPasteHandler({
      store,
      modalOpen,
      welcome: () => showsWelcome(store.get()),
      newFromClipboard: () => void files.newFromClipboard(),
      pasteIntoPicture: (data) => void parts.toolContext.clipboard?.pasteData(data),
    }),
  ];
  if (!parts.shell.inShell) stops.push(attachBrowserDrops(parts));
  return () => stops.forEach((stop) => stop());
}

function hasFiles(e: DragEvent): boolean {
  return [...(e.dataTransfer?.types ?? [])].includes("Files");
}

function attachBrowserDrops({ store, files, modalOpen }: PageParts): () => void {
  const over = (e: DragEvent) => {
    if (!hasFiles(e) || e.defaultPrevented) return;
    e.preventDefault();
    store.set({ dropping: !modalOpen() });
  };
  const leave = (e: DragEvent) => {
    if (e.relatedTarget === null) store.set({ dropping: false });
  };
  const drop = (e: DragEvent) => {
    store.set({ dropping: false });
    if (!hasFiles(e) || e.defaultPrevented) return;
    e.preventDefault();
    const file = e.dataTransfer?.files[0];
    if (!file || modalOpen()) return;
    void files.openDropped(file);
  };
  window.addEventListener("dragenter", over);
  window.addEventListener("dragover", over);
  window.addEventListener("dragleave", leave);
  window.addEventListener("drop", drop);
  return () => {
    window.removeEventListener("dragenter", over);
    window.removeEventListener("dragover", over);
    window.removeEventListener("dragleave", leave);
    window.removeEventListener("drop", drop);
  };
}
