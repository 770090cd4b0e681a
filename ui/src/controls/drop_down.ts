// The drop-down list's keys: moving the active option and finding one by typing its start.

const PAGE = 8;
export const TYPE_AHEAD_MS = 700;

/** The active option after a moving key, or null when the key does not move it. */
export function nextActive(key: string, active: number, count: number): number | null {
  if (count === 0) return null;
  const last = count - 1;
  const clamp = (n: number) => Math.max(0, Math.min(last, n));
  switch (key) {
    case "ArrowDown":
      return clamp(active + 1);
    case "ArrowUp":
      return clamp(active - 1);
    case "Home":
      return 0;
    case "End":
      return last;
    case "PageDown":
      return clamp(active + PAGE);
    case "PageUp":
      return clamp(active - PAGE);
    default:
      return null;
  }
}

export interface TypeAhead {
  text: string;
  at: number;
}

function searchable(label: string): string {
  return label.replace(/^[★\s]+/, "").toLowerCase();
}

/** Adds the key to the search text and gives the option it finds, or null. */
export function typeAhead(search: TypeAhead, key: string, now: number, active: number, labels: readonly string[]): number | null {
  search.text = now - search.at > TYPE_AHEAD_MS ? key : search.text + key;
  search.at = now;
  const text = search.text.toLowerCase();
  const repeated = text.length > 1 && [...text].every((c) => c === text[0]);
  const wanted = repeated ? text[0]! : text;
  const from = repeated ? active + 1 : active;
  for (let i = 0; i < labels.length; i++) {
    const at = (from + i) % labels.length;
    if (searchable(labels[at]!).startsWith(wanted)) return at;
  }
  return null;
}
