// The window title: the document's name, a dot while it has unsaved changes.

import type { StateReply } from "../engine/shell";

export function documentName(doc: StateReply | null): string | null {
  if (!doc) return null;
  if (doc.path) return doc.path.slice(Math.max(doc.path.lastIndexOf("/"), doc.path.lastIndexOf("\\")) + 1);
  return doc.source?.name || doc.imported?.name || "Untitled";
}

export function windowTitle(doc: StateReply | null): string {
  const name = documentName(doc);
  return name === null ? "Kelvorin" : `${name}${doc?.dirty ? " •" : ""} — Kelvorin`;
}
