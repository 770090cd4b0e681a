// The television's settings, one store for the page: the chip, the cable and decoder the engine
// simulates, and the tube the renderer draws. Kept in local storage, shared by every window through
// the storage event; a damaged stored value reads as its default, a number held to its control's range.

import { createStore, type Store } from "../client/store";
import type { CrtOptions, CrtSignalArgs, VicChip } from "../engine/crt";
import type { StorageLike } from "../canvas/view_options";
import { mergedPref, type StorageWatch } from "../client/merged_pref";
import type { MaskKind } from "./tube_math";

export const CRT_KEY = "kelvorin.crt";

export type Crawl = "animated" | "averaged" | "still";

export interface CrtFields {
  vic: VicChip;
  connection: NonNullable<CrtOptions["connection"]>;
  decoder: NonNullable<CrtOptions["decoder"]>;
  chroma: NonNullable<CrtOptions["chroma"]>;
  delayLine: boolean;
  phaseError: number;
  saturation: number;
  brightness: number;
  contrast: number;
  border: number;
  mask: MaskKind;
  maskStrength: number;
  maskPitch: number;
  beam: number;
  glow: number;
  gamma: number;
  overscan: number;
  crawl: Crawl;
}

/** Each number's control range (and default); each choice's values. */
export const CRT_RANGES = {
  phaseError: [-30, 30, 0],
  saturation: [0, 2, 1],
  brightness: [-0.3, 0.3, 0],
  contrast: [0.5, 1.5, 1],
  maskStrength: [0, 1, 0.3],
  maskPitch: [0.8, 2.5, 1.15],
  beam: [0.2, 1.5, 0.55],
  glow: [0, 0.5, 0.12],
  gamma: [1.8, 3, 2.2],
  overscan: [0, 0.12, 0],
} as const satisfies Partial<Record<keyof CrtFields, readonly [number, number, number]>>;

const CHOICES = {
  vic: ["6569", "6567r8", "6567r56a"],
  connection: ["composite", "yc", "rgb"],
  decoder: ["notch", "comb"],
  chroma: ["tv", "iq"],
  mask: ["slot", "aperture", "shadow", "none"],
  crawl: ["animated", "averaged", "still"],
} as const satisfies Partial<Record<keyof CrtFields, readonly string[]>>;

export function defaultCrt(): CrtFields {
  const numbers = Object.fromEntries(Object.entries(CRT_RANGES).map(([k, r]) => [k, r[2]]));
  const choices = Object.fromEntries(Object.entries(CHOICES).map(([k, values]) => [k, values[0]]));
  return { ...(numbers as object), ...(choices as object), delayLine: true, border: 14 } as CrtFields;
}

/** The defaults overlaid with a stored object, each value checked. */
export function readCrt(stored: Record<string, unknown> | null): CrtFields {
  const out = defaultCrt();
  if (!stored) return out;
  const o = out as unknown as Record<string, unknown>;
  for (const [k, [lo, hi]] of Object.entries(CRT_RANGES)) {
    const v = stored[k];
    if (typeof v === "number" && Number.isFinite(v)) o[k] = Math.min(hi, Math.max(lo, v));
  }
  for (const [k, values] of Object.entries(CHOICES)) {
    const v = stored[k];
    if (typeof v === "string" && (values as readonly string[]).includes(v)) o[k] = v;
  }
  if (typeof stored.delayLine === "boolean") out.delayLine = stored.delayLine;
  const border = stored.border;
  if (typeof border === "number" && Number.isInteger(border) && border >= 0 && border <= 15) out.border = border;
  return out;
}

export interface ScreenSet {
  id: "tv" | "comb" | "monitor" | "rgb";
  name: string;
  values: Pick<CrtFields, "connection" | "decoder" | "mask" | "maskStrength" | "maskPitch">;
}

export const SCREEN_SETS: readonly ScreenSet[] = [
  { id: "tv", name: "TV (composite)", values: { connection: "composite", decoder: "notch", mask: "slot", maskStrength: 0.3, maskPitch: 1.15 } },
  { id: "comb", name: "TV with comb filter (NTSC)", values: { connection: "composite", decoder: "comb", mask: "shadow", maskStrength: 0.3, maskPitch: 1.15 } },
  { id: "monitor", name: "Monitor (S-Video, 1702-style)", values: { connection: "yc", decoder: "notch", mask: "slot", maskStrength: 0.3, maskPitch: 1.6 } },
  { id: "rgb", name: "Clean RGB (reference)", values: { connection: "rgb", decoder: "notch", mask: "none", maskStrength: 0.3, maskPitch: 1.6 } },
];

/** The first set whose five values all equal the settings', else "custom". */
export function currentSet(s: CrtFields): ScreenSet["id"] | "custom" {
  const match = SCREEN_SETS.find((set) => (Object.keys(set.values) as (keyof ScreenSet["values"])[]).every((k) => set.values[k] === s[k]));
  return match?.id ?? "custom";
}

/** What the engine is asked for: the chip, the border and the signal path. */
export function signalArgs(s: CrtFields): Required<CrtSignalArgs> {
  const { vic, border, connection, decoder, chroma, delayLine, phaseError, saturation, brightness, contrast } = s;
  return { vic, border, options: { connection, decoder, chroma, delayLine, phaseError, saturation, brightness, contrast } };
}

/** Equal for two settings that give the same signal. */
export function requestKey(s: CrtFields): string {
  return [s.vic, s.connection, s.decoder, s.chroma, s.delayLine, s.phaseError, s.saturation, s.brightness, s.contrast, s.border].join("|");
}

/** What the renderer is given of the settings. */
export function tubeOptions(s: CrtFields) {
  const { mask, maskStrength, maskPitch, beam, glow, gamma, overscan } = s;
  return { mask, maskStrength, maskPitch, beam, glow, gamma, overscan };
}

export interface CrtSettings extends Pick<Store<CrtFields>, "get" | "subscribe"> {
  /** Applies the changes and merges them into the stored record. */
  update(changes: Partial<CrtFields>): void;
  reset(): void;
}

export function createCrtSettings(storage: StorageLike | null, watch?: StorageWatch): CrtSettings {
  const pref = mergedPref(storage, CRT_KEY, watch, () => store.set(readCrt(pref.read())));
  const store = createStore(readCrt(pref.read()));
  const update = (changes: Partial<CrtFields>) => {
    store.set(changes);
    pref.merge(changes);
  };
  return { get: store.get, subscribe: store.subscribe, update, reset: () => update(defaultCrt()) };
}
