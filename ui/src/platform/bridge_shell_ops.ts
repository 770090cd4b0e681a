// The main window's shell operations inside the program, through the shell's bridge.

import { allWindows, currentWindow, listen, onCloseRequested, onFileDrop, openDialog, PREVIEW_LABEL, saveDialog, windowOf } from "./index";
import type { ShellOps } from "./shell_ops";

const ignore = () => undefined;

/**
 * The window subscribes and stops synchronously while the bridge listens asynchronously: a stop
 * that comes before the listening is in place still stops it once it is.
 */
function subscription(start: () => Promise<() => Promise<void>>): () => void {
  let stopped = false;
  let stop: (() => Promise<void>) | null = null;
  start().then(
    (listening) => {
      if (stopped) void listening().catch(ignore);
      else stop = listening;
    },
    ignore,
  );
  return () => {
    if (stopped) return;
    stopped = true;
    if (stop) void stop().catch(ignore);
  };
}

export const bridgeShellOps: ShellOps = {
  inShell: true,
  setTitle: (title) => currentWindow().setTitle(title),
  minimize: () => currentWindow().minimize(),
  toggleMaximize: () => currentWindow().toggleMaximize(),
  // The shell turns this into a close request while the page listens for one.
  requestClose: () => currentWindow().close(),
  destroy: () => currentWindow().destroy(),
  async closePreview() {
    // Asking for a window that is not open is refused; most of the time there is no preview.
    if ((await allWindows()).includes(PREVIEW_LABEL)) await windowOf(PREVIEW_LABEL).destroy();
  },
  onCloseRequested(handler) {
    // While the page listens the shell holds every close; a second request during the question
    // (another click on the close button) must not ask twice.
    let deciding = false;
    return subscription(() =>
      onCloseRequested(() => {
        if (deciding) return;
        deciding = true;
        handler()
          // A failing handler leaves the window open: closing could lose the picture.
          .then((close) => (close ? currentWindow().destroy() : undefined))
          .catch(ignore)
          .finally(() => (deciding = false));
      }),
    );
  },
  onFileDrag(handler) {
    return subscription(() => onFileDrop((drop) => handler(drop.type, drop.type === "drop" ? drop.paths : [])));
  },
  // The web view hears its window being activated and left, and passes it on as the page's
  // own focus and blur.
  onFocusChanged(handler) {
    const focus = () => handler(true);
    const blur = () => handler(false);
    addEventListener("focus", focus);
    addEventListener("blur", blur);
    return () => {
      removeEventListener("focus", focus);
      removeEventListener("blur", blur);
    };
  },
  startDrag: () => currentWindow().startDragging(),
  async pickFile(title, filters, defaultPath) {
    const chosen = await openDialog({ title, filters, ...(defaultPath ? { defaultPath } : {}) });
    if (Array.isArray(chosen)) return chosen[0] ?? null;
    return chosen;
  },
  saveFile: (title, filters, defaultPath) => saveDialog({ title, filters, ...(defaultPath ? { defaultPath } : {}) }),
  isMaximized: () => currentWindow().isMaximized(),
  onResized: (handler) => subscription(() => listen("resized", () => handler())),
};
