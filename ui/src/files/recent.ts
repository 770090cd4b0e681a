// The recent files: paths newest first, at most eight, stored under "kelvorin.recent".

import { readPrefText, writePrefText } from "../client/prefs";

export const RECENT_KEY = "kelvorin.recent";
export const RECENT_MAX = 8;

export function recentFiles(): string[] {
  try {
    const list: unknown = JSON.parse(readPrefText(RECENT_KEY) ?? "[]");
    return Array.isArray(list) ? list.filter((p): p is string => typeof p === "string") : [];
  } catch {
    return [];
  }
}

/** The list with the path first (or, with add false, without it), each path once, the first eight. */
export function withRecent(list: readonly string[], path: string, add = true): string[] {
  const rest = list.filter((p) => p !== path);
  return (add ? [path, ...rest] : rest).slice(0, RECENT_MAX);
}

export function addRecent(path: string, add = true): void {
  writePrefText(RECENT_KEY, JSON.stringify(withRecent(recentFiles(), path, add)));
}

function parts(path: string): string[] {
  return path.split(/[\\/]/).filter((p) => p !== "");
}

export function fileName(path: string): string {
  return parts(path).at(-1) ?? path;
}

export interface RecentItem {
  path: string;
  label: string;
  /** Tells namesakes apart: their folder. */
  note?: string;
}

/** The "Open recent" rows: the file name, and for namesakes the folder that tells them apart. */
export function recentItems(list: readonly string[]): RecentItem[] {
  return list.map((path) => {
    const label = fileName(path);
    const folders = (p: string) => parts(p).slice(0, -1);
    const mine = folders(path);
    const namesakes = list.filter((other) => other !== path && fileName(other) === label);
    if (namesakes.length === 0) return { path, label };
    const last = mine.at(-1) ?? "";
    const sameFolderName = namesakes.some((other) => (folders(other).at(-1) ?? "") === last);
    return { path, label, note: sameFolderName ? mine.join("\\") : last };
  });
}
