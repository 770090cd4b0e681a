// The main window's side of the preview: F3 and Shift+F3, the own window's size for the picture,
// and the Undo and Redo the own window sends back.

import type { InterfaceStore } from "../client/interface_store";
import type { CrtSettings } from "../crt/crt_settings";
import { togglePanel, type FloatingPanels } from "./floating";
import { fitScale, tubeFit, type Room } from "./layout";
import type { PopOut, PreviewKey } from "./pop_out";
import { shapeFactor, type PreviewSettings } from "./preview_settings";
import { layoutAt, type Sizing } from "./room";

export interface PreviewWindow {
  settings: PreviewSettings;
  panels: FloatingPanels;
  popOut: PopOut;
  /** F3: focuses the own window when it is open, else toggles the panel. */
  togglePreview(): Promise<void>;
  /** Shift+F3. */
  openOwn(): Promise<void>;
  /** Runs the own window's Undo and Redo here; gives the function that stops. */
  hearKeys(run: (key: PreviewKey) => void): () => void;
}

export function createPreviewWindow(deps: { store: InterfaceStore; crt: CrtSettings; settings: PreviewSettings; panels: FloatingPanels; popOut: PopOut }): PreviewWindow {
  const { store, crt, settings, panels, popOut } = deps;

  const contentSize = (room: Room): Room | null => {
    const { pic, doc } = store.get();
    const s = settings.get();
    if (s.mode === "crt") return tubeFit(room);
    if (!pic) return null;
    const sizing: Sizing = {
      pic,
      shape: shapeFactor(s.shape, doc?.settings.frame.aspect),
      border: s.border,
      ratio: window.devicePixelRatio || 1,
      mode: s.mode,
      chip: crt.get().vic,
    };
    const l = layoutAt(sizing, fitScale((r) => layoutAt(sizing, r), room));
    return { w: l.cssW, h: l.cssH };
  };

  return {
    settings,
    panels,
    popOut,
    async togglePreview() {
      if (settings.get().poppedOut) {
        if (await popOut.focus()) return;
        settings.set({ poppedOut: false });
      }
      togglePanel(panels, "preview", settings.get().open, (open) => settings.set({ open }));
    },
    openOwn: () => popOut.popOut(contentSize),
    hearKeys: (run) => popOut.onKey(run),
  };
}
