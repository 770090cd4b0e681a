// The page's actions and menus, its key, paste and drop handling, and the dialogs they open, over
// the page's stores.

import { createActions } from "../actions/table";
import { actionEnabled, menuActions } from "../actions/action";
import type { AppDialog } from "../client/main_window";
import { open_link } from "../client/open_link";
import { ExportDialog } from "../dialogs/export_dialog";
import { ShortcutsDialog } from "../dialogs/shortcuts_dialog";
import { removePref } from "../files/export_prefs";
import { attachKeyHandler, attachPasteHandler } from "../keys/key_handler";
import { isMac, showKeys } from "../keys/key_text";
import { shortcutSections } from "../keys/shortcuts";
import { appParts, fileRoads, interfaceStore, setAfterOpening } from "./wiring";
import { showsWelcome } from "../client/interface_store";
import { NOT_YET } from "../tools/pencil";
import { reason, toolById, TOOLS } from "../tools/registry";
import { brushState, toolContext, toolRouter, toolState } from "../tools/page_tools";
import { MenuBar } from "../view/menu_bar";
import { viewOptions } from "../canvas/page_canvas";
import { modalOpen } from "../view/modal";
import type { StatusButtons } from "../view/status_bar";
import type { ToastOptions } from "../client/toast";

const { shell, toasts, questions } = appParts;

const actions = createActions({
  store: interfaceStore,
  tools: toolState,
  brush: brushState,
  router: toolRouter,
  ctx: toolContext,
  toasts,
  questions,
  files: fileRoads,
  views: viewOptions,
  inShell: shell.inShell,
  requestClose: () => void shell.requestClose().catch(() => undefined),
  openLink: (address) => void open_link(address),
  emit: (name, detail) => window.dispatchEvent(new CustomEvent(name, { detail })),
  devicePixelRatio: () => window.devicePixelRatio || 1,
  showKeys: (text) => showKeys(text),
  removePref,
});

// After an opening the Frame tool is taken for a picture that wants framing, and put down otherwise.
setAfterOpening((toFrame, replaced) => {
  const frame = toolById("frame");
  if (toFrame) {
    if (!reason(frame, toolContext)) toolState.setTool("frame");
  } else if (!replaced && toolState.get().tool === "frame") toolState.setTool("pencil");
});

const ordered = [...actions.menus.flatMap((m) => menuActions(m.entries)), ...actions.keysOnly];
const closer = { close: () => undefined as void };

export const pageActions = {
  actions,
  statusButtons: {
    action: (id: string) => actions.table.get(id),
    showFormatGuides: () => interfaceStore.set({ cells: true }),
    toast: (text: string, options?: ToastOptions) => void toasts.toast(text, options),
    subscribe: (listener: () => void) => toolState.subscribe(listener),
  } satisfies StatusButtons,
  exit: () => {
    const exit = actions.table.get("exit");
    if (exit && actionEnabled(exit)) void exit.run();
  },
  closeMenus: () => closer.close(),
};

Object.assign(globalThis as object, { __kelvorinActions: actions });

/** Installs the key, paste and browser drop handling; gives the function that removes them. */
export function attachPageKeys(): () => void {
  const stops = [
    attachKeyHandler({
      store: interfaceStore,
      tools: toolState,
      router: toolRouter,
      ctx: toolContext,
      actions: () => ordered,
      modalOpen,
      inShell: shell.inShell,
    }),
    attachPasteHandler({
      store: interfaceStore,
      modalOpen,
      welcome: () => showsWelcome(interfaceStore.get()),
      newFromClipboard: () => void fileRoads.newFromClipboard(),
      pasteIntoPicture: () => interfaceStore.say(NOT_YET),
    }),
  ];
  if (!shell.inShell) stops.push(attachBrowserDrops());
  return () => stops.forEach((stop) => stop());
}

function hasFiles(e: DragEvent): boolean {
  return [...(e.dataTransfer?.types ?? [])].includes("Files");
}

function attachBrowserDrops(): () => void {
  const over = (e: DragEvent) => {
    if (!hasFiles(e) || e.defaultPrevented) return;
    e.preventDefault();
    interfaceStore.set({ dropping: !modalOpen() });
  };
  const leave = (e: DragEvent) => {
    if (e.relatedTarget === null) interfaceStore.set({ dropping: false });
  };
  const drop = (e: DragEvent) => {
    interfaceStore.set({ dropping: false });
    if (!hasFiles(e) || e.defaultPrevented) return;
    e.preventDefault();
    const file = e.dataTransfer?.files[0];
    if (!file || modalOpen()) return;
    void fileRoads.openDropped(file);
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

const windows = /Windows/.test(navigator.userAgent);

export function MenuBarHere() {
  return (
    <MenuBar
      menus={actions.menus}
      mac={isMac()}
      windows={windows}
      showKeys={(t) => showKeys(t)}
      modalOpen={modalOpen}
      closer={closer}
      watch={(changed) => {
        const stops = [interfaceStore.subscribe(changed), toolState.subscribe(changed), brushState.subscribe(changed)];
        return () => stops.forEach((stop) => void stop());
      }}
    />
  );
}

export function PageDialogs({ dialog, onClose }: { dialog: AppDialog | null; onClose(): void }) {
  if (dialog === "keys") return <ShortcutsDialog sections={shortcutSections(actions.menus, actions.keysOnly, TOOLS, isMac())} onClose={onClose} />;
  if (dialog === "export") {
    return <ExportDialog store={interfaceStore} send={appParts.send} onClose={onClose} saveExport={(t, o, n) => fileRoads.saveExport(t, o, n)} />;
  }
  return null;
}
