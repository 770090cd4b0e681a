// The roads for files: opening a picture, a C64 picture file or a project (from the open dialog,
// the recent list, a drop or the clipboard), saving the project and exporting. Inside the shell
// they hand paths to the command layer; in a browser they read and offer bytes.

import type { SendCommand } from "../client/command";
import { messageOf } from "../client/command";
import type { InterfaceStore } from "../client/interface_store";
import type { RunInTurn } from "../client/turn";
import type { ExportOptions, ExportTarget } from "../engine/export";
import type { StateReply } from "../engine/shell";
import {
  C64_EXTENSIONS,
  exportFolder,
  exportName,
  exportStem,
  extensionOf,
  isProject,
  joinPath,
  OPEN_PICTURE_FILTERS,
  pastedName,
  PICTURE_FILTER,
  PROJECT_FILTER,
  folderOf,
  suggestedProjectPath,
} from "./paths";

export const PROJECTS_NEED_APP = "Opening projects needs the app (the browser preview can open pictures only).";
export const SAVING_NEEDS_APP = "Saving projects needs the app.";
export const GONE = "isn't there any more";
export const REMOVED_FROM_RECENT = "Removed from Open recent.";

export interface Filter {
  name: string;
  extensions: string[];
}

/** A file the browser handed over: a drop or the file chooser's choice. */
export interface FileLike {
  name: string;
  arrayBuffer(): Promise<ArrayBuffer>;
}

export interface FileRoadDeps {
  store: InterfaceStore;
  send: SendCommand;
  inTurn: RunInTurn;
  inShell: boolean;
  saveFirst(action: string): Promise<boolean>;
  confirm(question: { title: string; text: string; ok: string }): Promise<boolean>;
  pickFile(title: string, filters: Filter[], defaultPath?: string): Promise<string | null>;
  saveFile(title: string, filters: Filter[], defaultPath?: string): Promise<string | null>;
  /** The browser's file chooser: the file chosen, or null. */
  chooseFile(accept: string): Promise<FileLike | null>;
  /** Offers bytes as a download in a browser. */
  download(name: string, bytes: Uint8Array): void;
  autoTone(): boolean;
  recentFiles(): string[];
  addRecent(path: string, add?: boolean): void;
  /** After an opening: take the Frame tool when the picture wants framing, else leave it. */
  afterOpening(toFrame: boolean, replaced: boolean): void;
  now(): Date;
  /** Whether the current format has sprites over a bitmap (their exports need unplaced work placed). */
  spritesOverBitmap(): boolean;
  /** The pixel shape of a picture that is the interface's own last copy, else null. */
  ownCopyShape?(bytes: Uint8Array): Promise<[number, number] | null>;
  /** PNG bytes scaled up by whole factors without smoothing. */
  scaledPng?(bytes: Uint8Array, fx: number, fy: number): Promise<Uint8Array>;
}

export type FileRoads = ReturnType<typeof createFileRoads>;

export function createFileRoads(deps: FileRoadDeps) {
  const { store } = deps;

  function after(replaced: boolean): void {
    if (!replaced) store.set({ fit: true, pan: [0, 0] });
    deps.afterOpening(store.get().doc?.to_frame === true, replaced);
  }

  async function openBytes(file: FileLike, replace: boolean, unsaved = false): Promise<boolean> {
    let bytes: Uint8Array;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      store.say(messageOf(error), "error");
      return false;
    }
    const args = { name: file.name, keep: replace, auto_tone: deps.autoTone(), ...(unsaved ? { unsaved: true } : {}) };
    if (!(await store.apply("open_file_bytes", args, bytes))) return false;
    after(replace);
    return true;
  }

  async function openPicture(replace = false): Promise<void> {
    if (!replace && !(await deps.saveFirst("Opening a picture"))) return;
    if (!deps.inShell) {
      const accept = ["image/*", ...(replace ? [] : C64_EXTENSIONS.map((e) => `.${e}`))].join(",");
      const file = await deps.chooseFile(accept);
      if (file) await openBytes(file, replace);
      return;
    }
    const doc = store.get().doc;
    const from = doc?.source?.path ?? doc?.source_lost?.path ?? null;
    let path: string | null;
    try {
      path = replace
        ? await deps.pickFile("Replace the source picture", [PICTURE_FILTER], from ? folderOf(from) : undefined)
        : await deps.pickFile("Open a picture", OPEN_PICTURE_FILTERS);
    } catch (error) {
      store.say(messageOf(error), "error");
      return;
    }
    if (path === null) return;
    if (!(await store.apply("open_file", { path, keep: replace, auto_tone: deps.autoTone() }))) return;
    if (!replace) deps.addRecent(path);
    after(replace);
  }

  /** Opens a path as a project or a picture by its extension; the recent list learns of it. */
  async function openPath(path: string, forget: boolean): Promise<boolean> {
    // The project road sends auto_tone too; the command layer reads it only for pictures.
    const args = { path, auto_tone: deps.autoTone() };
    const ok = isProject(path) ? await store.apply("open_project", args) : await store.apply("open_file", args);
    if (ok) {
      deps.addRecent(path);
      after(false);
      return true;
    }
    const message = store.get().message;
    if (forget && message && message.text.includes(GONE)) {
      deps.addRecent(path, false);
      store.say(`${message.text} ${REMOVED_FROM_RECENT}`, "error");
    }
    return false;
  }

  async function openRecent(path: string): Promise<void> {
    if (!(await deps.saveFirst("Opening a picture"))) return;
    await openPath(path, true);
  }

  async function openProject(): Promise<void> {
    if (!deps.inShell) {
      store.say(PROJECTS_NEED_APP, "error");
      return;
    }
    if (!(await deps.saveFirst("Opening a project"))) return;
    let path: string | null;
    try {
      path = await deps.pickFile("Open a project", [PROJECT_FILTER]);
    } catch (error) {
      store.say(messageOf(error), "error");
      return;
    }
    if (path === null) return;
    if (!(await store.apply("open_project", { path }))) return;
    deps.addRecent(path);
    after(false);
  }

  async function newFromClipboard(): Promise<void> {
    let reply;
    try {
      reply = await deps.send("read_clipboard");
    } catch (error) {
      store.say(messageOf(error), "error");
      return;
    }
    if (!(await deps.saveFirst("Opening a picture"))) return;
    const { path, name } = reply.json;
    if (path) {
      await openPath(path, false);
      return;
    }
    const bytes = name ? reply.bytes.slice() : new Uint8Array(await inOwnShape(reply.bytes.slice()));
    await openBytes({ name: name || pastedName(deps.now()), arrayBuffer: async () => bytes.buffer }, false, true);
  }

  /** A bitmap that is the interface's own copy of wider or taller pixels, scaled up to open in that shape. */
  async function inOwnShape(bytes: Uint8Array): Promise<Uint8Array> {
    const px = (await deps.ownCopyShape?.(bytes).catch(() => null)) ?? null;
    if (!px || !deps.scaledPng || (px[0] <= 1 && px[1] <= 1)) return bytes;
    try {
      return await deps.scaledPng(bytes, Math.max(1, Math.round(px[0])), Math.max(1, Math.round(px[1])));
    } catch {
      return bytes;
    }
  }

  async function openDropped(file: FileLike): Promise<void> {
    if (isProject(file.name)) {
      store.say(PROJECTS_NEED_APP, "error");
      return;
    }
    if (!(await deps.saveFirst("Opening a picture"))) return;
    await openBytes(file, false);
  }

  async function saveProject(saveAs = false): Promise<boolean> {
    const doc = store.get().doc;
    if (!doc) return false;
    let path = doc.path;
    if (!path || saveAs) {
      if (!deps.inShell) {
        store.say(SAVING_NEEDS_APP, "error");
        return false;
      }
      try {
        path = await deps.saveFile("Save the project", [PROJECT_FILTER], doc.path ?? suggestedProjectPath(doc));
      } catch (error) {
        store.say(messageOf(error), "error");
        return false;
      }
      if (!path) return false;
    }
    await store.placePendingPieces();
    if (!(await store.apply("save_project", { path }))) {
      if (!deps.inShell) return false;
      const message = store.get().message;
      const text = message?.kind === "error" && message.text ? message.text : "Couldn't save the project.";
      const again = await deps.confirm({ title: "Couldn't save", text: `${text} Save it under another name?`, ok: "Save as…" });
      return again ? saveProject(true) : false;
    }
    deps.addRecent(path);
    store.say(`Saved ${path}`);
    return true;
  }

  /** Exports the picture; gives true when it was written (or downloaded). Failures are thrown. */
  async function saveExport(target: ExportTarget, opts: ExportOptions, fallbackName: string): Promise<boolean> {
    const doc = store.get().doc as StateReply | null;
    if (!doc) return false;
    if (!deps.inShell || (target.kind === "bin" && deps.spritesOverBitmap())) await store.placePendingPieces();
    const stem = exportStem(doc);
    const sourceName = doc.source?.name ?? null;
    if (!deps.inShell) {
      const reply = await deps.inTurn(() => deps.send("export", { target: target.id, opts, stem }));
      const name = exportName(reply.json.name || fallbackName, sourceName);
      deps.download(name, reply.bytes);
      store.say(`Exported ${name}`);
      return true;
    }
    let name = fallbackName;
    try {
      name = (await deps.inTurn(() => deps.send("export", { target: target.id, opts, stem, name_only: true }))).json.name || fallbackName;
    } catch {
      // The fallback name serves.
    }
    name = exportName(name, sourceName);
    const ext = extensionOf(name);
    const filters = ext ? [{ name: ext.toUpperCase(), extensions: [ext] }] : [];
    const path = await deps.saveFile("Export", filters, joinPath(exportFolder(doc), name));
    if (!path) return false;
    await store.placePendingPieces();
    const reply = await deps.inTurn(() => deps.send("export", { target: target.id, opts, path, stem }));
    const clash = reply.json.clash ?? 0;
    store.say(`Exported ${path}${clash ? ` (${clash} cells over their limit were recolored)` : ""}`);
    return true;
  }

  return { openPicture, openRecent, openProject, newFromClipboard, openDropped, openFileObject: openBytes, saveProject, saveExport };
}
