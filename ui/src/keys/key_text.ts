// Keys as texts ("Ctrl+Shift+S"): how a key press is named, how the names read on a Mac, what kind
// of element has the focus, and which keys a field, a control or a dialog keeps.

export interface KeyLike {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

const NAMES: Readonly<Record<string, string>> = { Escape: "Esc", Delete: "Del", " ": "Space", Spacebar: "Space" };

/** The key's name by its physical key, for Alt combinations whose typed character the layout changes. */
function physical(code: string): string | null {
  const m = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(code);
  return m ? (m[1] ?? m[2] ?? null) : null;
}

function isLetter(name: string): boolean {
  return name.length === 1 && /\p{L}/u.test(name);
}

/** "Ctrl+" (Control or Command), "Alt+", "Shift+" and the key's name, in that order. */
export function keyText(e: KeyLike): string {
  const ctrl = e.ctrlKey || e.metaKey;
  let name = NAMES[e.key] ?? (e.key.length === 1 ? e.key.toUpperCase() : e.key);
  if (e.altKey && !ctrl) name = physical(e.code) ?? name;
  const shift = e.shiftKey && (isLetter(name) || name.length > 1);
  return `${ctrl ? "Ctrl+" : ""}${e.altKey ? "Alt+" : ""}${shift ? "Shift+" : ""}${name}`;
}

/** A Mac by its user agent, or the page's `mac` parameter. */
export function detectMac(userAgent: string, search: string): boolean {
  return /Macintosh|Mac OS X/.test(userAgent) || new URLSearchParams(search).has("mac");
}

let macDecided: boolean | null = null;

/** Decided once for the page. */
export function isMac(): boolean {
  if (macDecided === null) {
    const nav = (globalThis as { navigator?: { userAgent?: string } }).navigator;
    const loc = (globalThis as { location?: { search?: string } }).location;
    macDecided = detectMac(nav?.userAgent ?? "", loc?.search ?? "");
  }
  return macDecided;
}

const WORDS = new Set(["click", "drag", "wheel", "arrows", "arrow"]);
const KEYED = new RegExp(
  "((?:(?:Ctrl|Alt|Shift)[+-])+)" +
    "(click|drag|wheel|arrows|arrow|Backspace|Del|Enter|Esc|Space|Tab|F1[0-2](?![0-9])|F[1-9](?![0-9])|[A-Z0-9](?![a-z])|[=+,;'\\\\-])",
  "g",
);
const MODS_ALONE = /\b(?:Ctrl|Alt|Shift)(?:[+-](?:Ctrl|Alt|Shift))+\b/g;

function symbols(mods: string): string {
  return (mods.includes("Alt") ? "⌥" : "") + (mods.includes("Shift") ? "⇧" : "") + (mods.includes("Ctrl") ? "⌘" : "");
}

/** On a Mac, every key text inside a sentence written with the Mac's symbols; elsewhere unchanged. */
export function showKeys(text: string, mac: boolean = isMac()): string {
  if (!mac) return text;
  return text
    .replace(KEYED, (all, mods: string, key: string) => {
      if (!mods.includes("Ctrl") && !mods.includes("Alt")) return all;
      const shown = WORDS.has(key) ? `-${key}` : key === "Backspace" ? "⌫" : key === "Del" ? "⌦" : key;
      return symbols(mods) + shown;
    })
    .replace(MODS_ALONE, (all) => (all.includes("Ctrl") || all.includes("Alt") ? symbols(all) : all))
    .replace(/\bCtrl\b/g, "⌘")
    .replace(/\bAlt\b/g, "⌥");
}

/** The shortcuts dialog writes Shift before a letter, a digit, an F key or Del as ⇧ on a Mac too. */
export function showShortcut(text: string, mac: boolean = isMac()): string {
  const shown = showKeys(text, mac);
  return mac ? shown.replace(/\bShift\+(?=(?:F[0-9]{1,2}|Del|[A-Z0-9])(?![a-z]))/g, "⇧") : shown;
}

export type FocusKind = "control" | "text" | null;

const CONTROL_TYPES = new Set(["checkbox", "radio", "range", "color", "file", "button", "submit", "reset", "image"]);

interface ElementLike {
  tagName: string;
  isContentEditable?: boolean;
  type?: string;
  hasAttribute?(name: string): boolean;
}

export function focusKind(el: ElementLike | null | undefined): FocusKind {
  if (!el || !el.tagName) return null;
  const tag = el.tagName.toUpperCase();
  if (el.hasAttribute?.("data-control") || tag === "SELECT") return "control";
  if (tag === "INPUT") return CONTROL_TYPES.has((el.type ?? "text").toLowerCase()) ? "control" : "text";
  if (tag === "TEXTAREA" || el.isContentEditable) return "text";
  return null;
}

/** Keys that reach the application even from a text field. */
export const FROM_TEXT_FIELD: ReadonlySet<string> = new Set([
  "Ctrl+S", "Ctrl+Shift+S", "Ctrl+O", "Ctrl+Shift+O", "Ctrl+N", "Ctrl+E", "Ctrl+,", "F1", "Alt+1", "Alt+2", "Alt+3",
  "Alt+4", "F3", "Shift+F3", "F4", "Ctrl+\\", "Ctrl+=", "Ctrl++", "Ctrl+-", "Ctrl+0", "Ctrl+1",
]);

/** Keys that a dialog keeps for its own fields. */
export const DIALOG_KEEPS: ReadonlySet<string> = new Set(["Ctrl+A", "Ctrl+C", "Ctrl+X", "Ctrl+V", "Ctrl+Z", "Ctrl+Y", "Ctrl+Shift+Z"]);

const CONTROL_KEEPS: ReadonlySet<string> = new Set([
  "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Space", "Enter", "Tab", "Home", "End", "PageUp", "PageDown",
]);

/** What a key does: blocked, left to a dialog, a field or a control, or on to the application. */
export type Route = "blocked" | "dialog" | "field" | "control" | "go";

function isFKey(text: string): boolean {
  return /^(?:Shift\+)?F[0-9]{1,2}$/.test(text);
}

export function routeKey(text: string, focus: FocusKind, dialogOpen: boolean, isActionKey: (text: string) => boolean): Route {
  if (dialogOpen) {
    const app = text.startsWith("Ctrl+") || isFKey(text);
    const known = isActionKey(text) || text === "Ctrl+Shift+Z" || text === "Ctrl++";
    return app && known && !DIALOG_KEEPS.has(text) ? "blocked" : "dialog";
  }
  if (focus === "text") return FROM_TEXT_FIELD.has(text) ? "go" : "field";
  if (focus === "control") return CONTROL_KEEPS.has(text.replace(/^Shift\+/, "")) ? "control" : "go";
  return "go";
}

/** Inside the shell the web view must not reload, print or search on these. */
export function webViewMustNotAct(text: string, focus: FocusKind): boolean {
  if (!text.includes("Alt+")) {
    const bare = text.replace(/^Ctrl\+/, "").replace(/^Shift\+/, "");
    if (bare === "F5" || bare === "F7" || bare === "BrowserRefresh") return true;
  }
  if (/^(?:Shift\+)?F3$/.test(text) && focus === "text") return true;
  return /^Ctrl\+(?:Shift\+)?[RPFG]$/.test(text);
}

/** The key texts an action answers to: Ctrl+Shift+Z reads as Ctrl+Y and Ctrl++ as Ctrl+=. */
export function normalKey(text: string): string {
  if (text === "Ctrl+Shift+Z") return "Ctrl+Y";
  if (text === "Ctrl++") return "Ctrl+=";
  return text;
}
