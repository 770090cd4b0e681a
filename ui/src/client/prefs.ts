// Preferences in the web view's local storage, under keys beginning "kelvorin.": a missing or
// unreadable value reads as the default; a failing write keeps the old value and says so to the
// caller, which may tell the user.

interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

function storage(): KeyValueStorage | null {
  try {
    return (globalThis as { localStorage?: KeyValueStorage }).localStorage ?? null;
  } catch {
    return null;
  }
}

export function readPrefText(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Gives whether the write held: false without storage, or when it is full or refused. */
export function writePrefText(key: string, value: string): boolean {
  try {
    const place = storage();
    if (!place) return false;
    place.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

export const AUTO_REFINE_KEY = "kelvorin.autoRefine";

/** Automatic refine is on unless the quality control stored "0" (Fast). */
export function autoRefineOn(text: string | null = readPrefText(AUTO_REFINE_KEY)): boolean {
  if (text === null) return true;
  let value: unknown = text;
  try {
    value = JSON.parse(text);
  } catch {
    // The control writes plain "1" and "0"; anything else unreadable counts as on.
  }
  return !(value === "0" || value === 0);
}
