// The window operations the main window needs from the shell, handed in as functions so that the
// window works in a browser (where they do nothing) and tests can watch them.

export interface ShellOps {
  /** Whether the page runs in the program's own frameless window. */
  inShell: boolean;
  setTitle(title: string): Promise<void>;
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  /** Asks the window to close: the close request below decides. */
  requestClose(): Promise<void>;
  /** Closes the window for good, without asking again. */
  destroy(): Promise<void>;
  closePreview(): Promise<void>;
  /** Gives the function that stops listening; the handler says whether the close may go on. */
  onCloseRequested(handler: () => Promise<boolean>): () => void;
  /** The window's file drags: "enter", "over", "leave", "drop" with the paths dropped. */
  onFileDrag(handler: (kind: "enter" | "over" | "leave" | "drop", paths: string[]) => void): () => void;
  onFocusChanged(handler: (focused: boolean) => void): () => void;
  /** Starts moving the window with the pointer, from a press on the own frame's drag strips. */
  startDrag(): Promise<void>;
  /** The native open dialog for one file; null when cancelled. No filters means any file. */
  pickFile(title: string, filters: { name: string; extensions: string[] }[], defaultPath?: string): Promise<string | null>;
  /** The native save dialog; null when cancelled. */
  saveFile(title: string, filters: { name: string; extensions: string[] }[], defaultPath?: string): Promise<string | null>;
  isMaximized(): Promise<boolean>;
  /** The window was resized (maximised or restored among others). */
  onResized(handler: () => void): () => void;
}

const nothing = async () => undefined;

/** Outside the shell: the browser's own title and window. */
export const browserShellOps: ShellOps = {
  inShell: false,
  setTitle: nothing,
  minimize: nothing,
  toggleMaximize: nothing,
  requestClose: nothing,
  destroy: nothing,
  closePreview: nothing,
  onCloseRequested: () => () => undefined,
  onFileDrag: () => () => undefined,
  onFocusChanged: () => () => undefined,
  startDrag: nothing,
  pickFile: async () => null,
  saveFile: async () => null,
  isMaximized: async () => false,
  onResized: () => () => undefined,
};
