// The remembered choices of the floating piece's transforms: how it turns, how it shrinks, and the
// shape of its outline and shadow. Read afresh at each use, so Reset settings only removes the key.

import { storedObject } from "../canvas/view_options";
import { readPrefText, writePrefText } from "../client/prefs";
import type { OutlineWhere } from "./piece_effects";
import type { RotChoice } from "./piece_rotation";
import type { DownMethod } from "./piece_transforms";

export const XFORM_KEY = "kelvorin.xform.v1";
const VERSION = 2;

export interface TransformPrefs {
  rot: RotChoice;
  down: DownMethod;
  outlineWhere: OutlineWhere;
  outlineConn: 4 | 8;
  shadowDx: number;
  shadowDy: number;
}

export const TRANSFORM_DEFAULTS: Readonly<TransformPrefs> = {
  rot: "auto",
  down: "majority",
  outlineWhere: "outside",
  outlineConn: 8,
  shadowDx: 1,
  shadowDy: 1,
};

const oneOf = <T>(v: unknown, choices: readonly T[], fallback: T): T => (choices.includes(v as T) ? (v as T) : fallback);
const offset = (v: unknown, fallback: number) => (typeof v === "number" && Number.isFinite(v) ? Math.round(v) : fallback);

export function readTransformPrefs(text: string | null = readPrefText(XFORM_KEY)): TransformPrefs {
  const stored = storedObject(text) ?? {};
  const d = TRANSFORM_DEFAULTS;
  return {
    // An older set's rotation choice meant something else: it starts again from the default.
    rot: stored.v === VERSION ? oneOf(stored.rot, ["auto", "rotsprite", "nearest"] as const, d.rot) : d.rot,
    down: oneOf(stored.down, ["majority", "detail"] as const, d.down),
    outlineWhere: oneOf(stored.outlineWhere, ["outside", "inside"] as const, d.outlineWhere),
    outlineConn: oneOf(stored.outlineConn, [8, 4] as const, d.outlineConn),
    shadowDx: offset(stored.shadowDx, d.shadowDx),
    shadowDy: offset(stored.shadowDy, d.shadowDy),
  };
}

/** Writes the whole set with the change; a refused write is ignored. */
export function writeTransformPrefs(change: Partial<TransformPrefs>): TransformPrefs {
  const next = { ...readTransformPrefs(), ...change };
  writePrefText(XFORM_KEY, JSON.stringify({ v: VERSION, ...next }));
  return next;
}
