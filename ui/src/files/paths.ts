// File names and paths for opening, saving and exporting: the extension lists, the project path
// suggested for a first save, and the export name that never overwrites the source.

import type { StateReply } from "../engine/shell";
import { fileName } from "./recent";

export const PICTURE_EXTENSIONS = ["png", "jpg", "jpeg", "gif", "bmp", "webp", "tif", "tiff", "tga"] as const;
export const C64_EXTENSIONS = [
  "koa", "kla", "ocp", "mpic", "ipt", "ip64m", "art", "aas", "dd", "ddl", "hed", "iph", "ip64h", "bin", "afl", "fli",
  "bml", "spd", "spr", "ctm", "chr", "asm", "s",
] as const;
export const PROJECT_EXTENSION = "kelvorin";

export const PICTURE_FILTER = { name: "Pictures", extensions: [...PICTURE_EXTENSIONS] };
export const OPEN_PICTURE_FILTERS = [
  { name: "Pictures and C64 picture files", extensions: [...PICTURE_EXTENSIONS, ...C64_EXTENSIONS] },
  PICTURE_FILTER,
  { name: "C64 picture files", extensions: [...C64_EXTENSIONS] },
];
export const PROJECT_FILTER = { name: "Kelvorin project", extensions: [PROJECT_EXTENSION] };

export function isProject(path: string): boolean {
  return path.toLowerCase().endsWith(`.${PROJECT_EXTENSION}`);
}

/** The folder part of a path, without its last separator; empty without one. */
export function folderOf(path: string): string {
  const at = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return at < 0 ? "" : at === 0 ? path.slice(0, 1) : path.slice(0, at);
}

/** A backslash when the folder has one or no slash at all, else a slash; none when it ends in one. */
export function joinPath(folder: string, name: string): string {
  if (folder === "") return name;
  const sep = folder.includes("\\") || !folder.includes("/") ? "\\" : "/";
  return folder.endsWith(sep) ? folder + name : folder + sep + name;
}

/** The name without its last extension. */
export function stemOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

export function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(dot + 1) : "";
}

type Doc = Pick<StateReply, "path" | "source" | "imported" | "source_lost">;

/** The picture the document came from: the source, else the imported file, else the lost source. */
function picturePath(doc: Doc): { path: string | null; name: string } | null {
  const from = doc.source ?? doc.imported ?? doc.source_lost;
  return from ? { path: from.path, name: from.name } : null;
}

/** Where a project saved for the first time goes: beside its picture, named after it. */
export function suggestedProjectPath(doc: Doc): string {
  const from = picturePath(doc);
  const stem = from ? stemOf(from.name || fileName(from.path ?? "")) || "picture" : "picture";
  return joinPath(from?.path ? folderOf(from.path) : "", `${stem}.${PROJECT_EXTENSION}`);
}

/** The base name of exports: the project's, else the source's, else the imported file's, else "picture". */
export function exportStem(doc: Pick<StateReply, "path" | "source" | "imported">): string {
  const name = doc.path ? fileName(doc.path) : (doc.source?.name ?? doc.imported?.name ?? "picture");
  return stemOf(name) || "picture";
}

/** An export named like the source picture gets ".c64" before its extension, so the source stays. */
export function exportName(name: string, sourceName: string | null | undefined): string {
  if (!sourceName || name.toLowerCase() !== sourceName.toLowerCase()) return name;
  const dot = name.lastIndexOf(".");
  return dot > 0 ? `${name.slice(0, dot)}.c64${name.slice(dot)}` : `${name}.c64`;
}

/** The folder an export starts in: the project's, else the source's, else the imported file's. */
export function exportFolder(doc: Pick<StateReply, "path" | "source" | "imported">): string {
  const path = doc.path ?? doc.source?.path ?? doc.imported?.path ?? null;
  return path ? folderOf(path) : "";
}

/** "pasted-{yyyy}-{mm}-{dd}.png" of the local date. */
export function pastedName(now: Date): string {
  const two = (n: number) => String(n).padStart(2, "0");
  return `pasted-${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}.png`;
}

const KIND_TITLES: Readonly<Record<string, string>> = {
  standardfile: "Files for other C64 programs",
  source: "Assembly source",
  bin: "Raw data",
  png: "Picture",
  prg: "C64 program",
};

export function kindTitle(kind: string): string {
  return KIND_TITLES[kind] ?? kind;
}
