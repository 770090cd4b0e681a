// Rebasing settings edits that are still on their way over the settings the command layer replied,
// and wording the settings reader's refusals for the user.

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/**
 * Three-way merge: where the edit (mine) left a value as it was (base), the reply's (theirs) wins;
 * where it changed it, the edit's stays. Keys only the reply has are not added.
 */
export function mergeSettings(mine: unknown, base: unknown, theirs: unknown): unknown {
  if (JSON.stringify(mine) === JSON.stringify(base)) return structuredClone(theirs);
  if (!isObject(mine) || !isObject(base) || !isObject(theirs)) return structuredClone(mine);
  const out: Record<string, unknown> = structuredClone(mine);
  for (const key of Object.keys(theirs)) {
    if (key in base) out[key] = mergeSettings(mine[key], base[key], theirs[key]);
  }
  return out;
}

const READER_REFUSAL = /invalid (?:type|value): [^`]*`([^`]*)`, expected (.*)$/s;
const UNSIGNED = /^(?:u8|u16|u32|u64|usize)\b/;

/** The reason a settings edit failed, in the user's words. */
export function settingsFailureReason(message: string): string {
  const refusal = READER_REFUSAL.exec(message);
  if (refusal) {
    const [, value, what] = refusal;
    return `${value} isn't a value it can take${UNSIGNED.test(what ?? "") ? " (a whole number, 0 or more)" : ""}`;
  }
  return message.replace(/^settings: /, "");
}

/** The whole message of a failed settings edit. */
export function settingsFailureMessage(label: string, message: string): string {
  return `${label}: ${settingsFailureReason(message)}. The settings went back to the last ones that worked.`;
}
