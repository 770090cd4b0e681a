// The preview's settings ("kelvorin.preview", version 2) and the looks of the modern screen.

import type { StorageLike } from "../canvas/view_options";
import { mergedPref, type StorageWatch } from "../client/merged_pref";
import { createStore, type Store } from "../client/store";
import { PIXEL_SHAPES, type Aspect } from "../engine/settings";

export const PREVIEW_KEY = "kelvorin.preview";

export type PreviewMode = "sharp" | "display" | "crt";
export type PreviewShape = "framed" | "pal" | "ntsc" | "square";

export interface PreviewFields {
  open: boolean;
  x: number;
  y: number;
  poppedOut: boolean;
  v: 2;
  scale: number;
  winScale: number;
  mode: PreviewMode;
  shape: PreviewShape;
  border: boolean;
  scan: number;
  soft: number;
}

export function defaultPreview(): PreviewFields {
  return { open: false, x: 16, y: 16, poppedOut: false, v: 2, scale: 0, winScale: 0, mode: "sharp", shape: "framed", border: true, scan: 0.45, soft: 0 };
}

const MODES: readonly PreviewMode[] = ["sharp", "display", "crt"];
const SHAPES: readonly PreviewShape[] = ["framed", "pal", "ntsc", "square"];

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const unit = (v: number) => Math.min(1, Math.max(0, v));

/** The defaults overlaid with the stored object; an old record without `v` 2 loses its scales. */
export function readPreview(stored: Record<string, unknown> | null): { fields: PreviewFields; rewrite: boolean } {
  const out = defaultPreview();
  if (!stored) return { fields: out, rewrite: false };
  for (const k of ["open", "poppedOut", "border"] as const) if (typeof stored[k] === "boolean") out[k] = stored[k] as boolean;
  for (const k of ["x", "y"] as const) if (finite(stored[k])) out[k] = stored[k] as number;
  for (const k of ["scan", "soft"] as const) if (finite(stored[k])) out[k] = unit(stored[k] as number);
  const mode = stored.mode === "pixels" ? "sharp" : stored.mode;
  if (MODES.includes(mode as PreviewMode)) out.mode = mode as PreviewMode;
  if (SHAPES.includes(stored.shape as PreviewShape)) out.shape = stored.shape as PreviewShape;
  const current = stored.v === 2;
  for (const k of ["scale", "winScale"] as const) {
    const v = stored[k];
    if (current && finite(v) && Number.isInteger(v) && v >= 0 && v <= 16) out[k] = v;
  }
  return { fields: out, rewrite: Object.keys(stored).length > 0 && !current };
}

export interface Look {
  id: "hdmi" | "vice" | "light" | "sharp";
  name: string;
  short: string;
  scan: number;
  soft: number;
  title: string;
}

export const LOOKS: readonly Look[] = [
  {
    id: "hdmi",
    name: "C64 Ultimate over HDMI, scan lines on",
    short: "Ultimate HDMI",
    scan: 0.45,
    soft: 0,
    title: "An approximation of a C64 Ultimate / Ultimate 64 on a flat screen over HDMI with its Scan lines setting on: sharp pixels, darkened gaps between the lines",
  },
  {
    id: "vice",
    name: "VICE's CRT emulation render filter",
    short: "VICE filter",
    scan: 0.33,
    soft: 0.5,
    title: "Close to VICE's default render filter: scan-line gaps at about two thirds of the line's brightness, some blur along each line",
  },
  { id: "light", name: "Light scan lines", short: "Light scan lines", scan: 0.18, soft: 0.15, title: "A gentle scan-line pattern" },
  {
    id: "sharp",
    name: "No scan lines",
    short: "No scan lines",
    scan: 0,
    soft: 0,
    title: "An Ultimate over HDMI with scan lines off, or VICE without a render filter: square, sharp pixels",
  },
];

/** The first look whose scan and softness lie within 0.005 of the settings, else null (custom). */
export function previewLook(s: Pick<PreviewFields, "scan" | "soft">): Look | null {
  return LOOKS.find((l) => Math.abs(l.scan - s.scan) <= 0.005 && Math.abs(l.soft - s.soft) <= 0.005) ?? null;
}

export interface PreviewSettings extends Pick<Store<PreviewFields>, "get" | "subscribe"> {
  /** Applies the changes and merges them into the stored object, with `v` 2. */
  set(changes: Partial<PreviewFields>): void;
  /** "Reset settings": the look and scales back to their defaults; the panel's place and state stay. */
  reset(): void;
}

export function createPreviewSettings(storage: StorageLike | null, watch?: StorageWatch): PreviewSettings {
  const pref = mergedPref(storage, PREVIEW_KEY, watch, () => store.set(readPreview(pref.read()).fields));
  const write = (changes: Partial<PreviewFields>) => pref.merge({ ...changes, v: 2 });
  const first = readPreview(pref.read());
  const store = createStore(first.fields);
  if (first.rewrite) write({ scale: 0, winScale: 0 });
  const set = (changes: Partial<PreviewFields>) => {
    store.set(changes);
    write(changes);
  };
  const { scale, winScale, mode, shape, border, scan, soft } = defaultPreview();
  return { get: store.get, subscribe: store.subscribe, set, reset: () => set({ scale, winScale, mode, shape, border, scan, soft }) };
}

/** The pixel shape factor: the framing's own, or a screen's. */
export function shapeFactor(shape: PreviewShape, framedAspect: string | undefined): number {
  const key = shape === "framed" ? framedAspect : shape;
  return key !== undefined && Object.hasOwn(PIXEL_SHAPES, key) ? PIXEL_SHAPES[key as Aspect] : 1;
}
