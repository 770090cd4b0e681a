// A preference kept in local storage as an object of the fields ever changed: each change is
// merged into what is stored, and another window's change of the key is read back whole.

import { storedObject, type StorageLike } from "../canvas/view_options";

/** Hears another window's change of a local-storage key; gives the function that stops. */
export type StorageWatch = (changed: (key: string | null) => void) => () => void;

export interface MergedPref {
  /** The stored object, or null when none can be read. */
  read(): Record<string, unknown> | null;
  /** Merges the changes into the stored object; a failing write is ignored. */
  merge(changes: object): void;
}

export function mergedPref(storage: StorageLike | null, key: string, watch: StorageWatch | undefined, changed: () => void): MergedPref {
  const read = () => {
    try {
      return storedObject(storage?.getItem(key) ?? null);
    } catch {
      return null;
    }
  };
  watch?.((k) => (k === key || k === null) && changed());
  return {
    read,
    merge(changes) {
      try {
        storage?.setItem(key, JSON.stringify({ ...(read() ?? {}), ...changes }));
      } catch {
        // The values hold in memory.
      }
    },
  };
}
