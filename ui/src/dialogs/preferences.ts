// The preferences dialog's logic: the stored preferences it starts from and saves, the VICE
// search 250 ms after the field last changed, and the Ultimate's answer as a sentence.

import type { UltimateInfoReply } from "../engine/run";
import { readPrefText, writePrefText } from "../client/prefs";

export const RUN_KEY = "kelvorin.run";
export const UPDATE_KEY = "kelvorin.update";
export const OPEN_KEY = "kelvorin.open";
export const CLICK_KEYS_KEY = "kelvorin.clickKeys";
export const RUN_PREFS_EVENT = "kelvorin-runprefs";
export const VICE_SITE = "https://vice-emu.sourceforge.io/";
export const VICE_SEARCH_MS = 250;

export interface RunPrefs {
  vice: string;
  ntsc: boolean;
  host: string;
}

export interface Preferences {
  run: RunPrefs;
  daily: boolean;
  autoTone: boolean;
  clickKeys: boolean;
}

function readObject(key: string): Record<string, unknown> {
  try {
    const value: unknown = JSON.parse(readPrefText(key) ?? "null");
    return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

function flag(object: Record<string, unknown>, key: string, def: boolean): boolean {
  const value = object[key];
  return typeof value === "boolean" ? value : def;
}

function text(object: Record<string, unknown>, key: string): string {
  const value = object[key];
  return typeof value === "string" ? value : "";
}

export function readPreferences(): Preferences {
  const run = readObject(RUN_KEY);
  return {
    run: { vice: text(run, "vice"), ntsc: flag(run, "ntsc", false), host: text(run, "host") },
    daily: flag(readObject(UPDATE_KEY), "daily", true),
    autoTone: flag(readObject(OPEN_KEY), "autoTone", true),
    clickKeys: flag(readObject(CLICK_KEYS_KEY), "on", false),
  };
}

function layOver(key: string, values: Record<string, unknown>): void {
  writePrefText(key, JSON.stringify({ ...readObject(key), ...values }));
}

/** Stores what the dialog holds: the update check and automatic tone only when they changed. */
export function savePreferences(next: Preferences, before: Preferences, announce: (event: string) => void): void {
  layOver(RUN_KEY, { ...next.run });
  announce(RUN_PREFS_EVENT);
  if (next.daily !== before.daily) layOver(UPDATE_KEY, { daily: next.daily });
  if (next.autoTone !== before.autoTone) layOver(OPEN_KEY, { autoTone: next.autoTone });
  writePrefText(CLICK_KEYS_KEY, JSON.stringify({ on: next.clickKeys }));
}

export type ViceFound = { searching: true } | { searching: false; path: string | null };

export function viceHint(found: ViceFound): string {
  if (found.searching) return "Looking for VICE…";
  return found.path !== null
    ? `Using ${found.path}`
    : `VICE wasn't found: install it (${VICE_SITE}) or point to x64sc here.`;
}

export interface ViceSearchDeps {
  find(vice: string | null): Promise<string | null>;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
  found(found: ViceFound): void;
}

/** Gives the function to call whenever the field changes; only the newest search's answer shows. */
export function createViceSearch(deps: ViceSearchDeps): (text: string) => void {
  let timer: unknown = null;
  let asked = 0;
  return (text) => {
    if (timer !== null) deps.clearTimer(timer);
    deps.found({ searching: true });
    timer = deps.setTimer(() => {
      timer = null;
      const number = ++asked;
      const show = (path: string | null) => number === asked && deps.found({ searching: false, path });
      deps.find(text.trim() === "" ? null : text).then(show, () => show(null));
    }, VICE_SEARCH_MS);
  };
}

const TURBO_REGISTERS = new Set(["C64U Turbo Registers", "U64 Turbo Registers"]);

export function ultimateAnswer(reply: UltimateInfoReply): string {
  const product = reply.product || "an Ultimate";
  const firmware = reply.firmware_version ? `, firmware ${reply.firmware_version}` : "";
  const turbo = reply.turbo_control;
  const note =
    turbo === null || turbo === undefined
      ? ""
      : TURBO_REGISTERS.has(turbo)
        ? " Turbo Control is set for the Ultimate-only formats (64 and 48 MHz)."
        : ` Turbo Control is "${turbo}": the Ultimate-only formats need "C64U Turbo Registers" ("U64 Turbo Registers" on an Ultimate 64 Elite-II, in the machine's U64 Specific Settings). It powers up Off unless saved.`;
  return `Found ${product}${firmware}.${note}`;
}
