// Shading: stepping pixels along their ramps under the cell limits, one pixel at a time for the
// Pencil's Shade, or a whole area at once for the shade fills.

import { familyOf } from "../../engine/format_family";
import { CellLimitModel, modeInForce, type CellMode, type ModelContext } from "../cell_limit_model";
import { oneStep, rampSteps } from "./ramps";

/** One per stroke of the Pencil's Shade: each pixel steps at most once, to a colour its cell can take. */
export class ShadeStepper {
  private readonly done = new Set<number>();

  constructor(
    private readonly ramp: readonly number[],
    private readonly light: readonly number[],
    private readonly dir: 1 | -1,
  ) {}

  /** The pixel counts as stepped this stroke without being stepped. */
  mark(model: CellLimitModel, x: number, y: number): void {
    this.done.add(y * model.pic.w + x);
  }

  /** The pixel's one step, or null when it stepped already this stroke or can't step. */
  step(model: CellLimitModel, x: number, y: number, mark = true): number | null {
    const { w, h } = model.pic;
    if (x < 0 || y < 0 || x >= w || y >= h) return null;
    const i = y * w + x;
    if (this.done.has(i)) return null;
    if (mark) this.done.add(i);
    return oneStep(model.colorAt(i), this.ramp, this.dir, this.light, (c) => model.fits(x, y, c));
  }
}

export interface ShadeAreaOptions {
  /** The cell-limit option. */
  mode: CellMode;
  mask?: Uint8Array | null;
  /** A live preview: quick, in mode "allow" unless the mode is "keep". */
  quick?: boolean;
  /** Several steps never go past the furthest that fits. */
  capped?: boolean;
  /** The shade ramp of a colour. */
  ramp(color: number): readonly number[];
  light: readonly number[];
}

interface Target {
  color: number;
  target: number;
  n: number;
  steps: readonly number[];
}

/**
 * Steps each listed pixel by its count (+n lighter, −n darker) along its colour's shade ramp; gives
 * the model holding the changes (null when nothing steps) and how many colours it met. The model
 * is committed as a bulk change, which plans what the cells can't take.
 */
export function shadeArea(
  context: ModelContext,
  pixels: Iterable<readonly [number, number]>,
  o: ShadeAreaOptions,
): { model: CellLimitModel | null; colors: number } {
  const inForce = modeInForce(o.mode, context.info);
  const mode: CellMode = o.quick && inForce !== "keep" ? "allow" : inForce;
  const model = new CellLimitModel(context, { mode, mask: o.mask });
  const { w, h } = context.pic;
  const rampOf = new Map<number, readonly number[]>();
  const stepsOf = new Map<number, number[]>();
  const met = new Set<number>();
  const shaded = new Map<number, number>();
  const targets = new Map<number, Target>();
  for (const [i, n] of pixels) {
    if (!n || !Number.isInteger(i) || i < 0 || i >= w * h) continue;
    shaded.set(i, n);
    const color = model.colorAt(i);
    met.add(color);
    const dir = n > 0 ? 1 : -1;
    const key = color * 2 + (dir > 0 ? 1 : 0);
    let steps = stepsOf.get(key);
    if (!steps) {
      let ramp = rampOf.get(color);
      if (!ramp) rampOf.set(color, (ramp = o.ramp(color)));
      steps = rampSteps(color, ramp, dir, o.light);
      stepsOf.set(key, steps);
    }
    const target = steps[Math.min(Math.abs(n), steps.length) - 1];
    if (target !== undefined && target !== color) targets.set(i, { color, target, n, steps });
  }
  const colors = met.size;
  if (targets.size === 0) return { model: null, colors };
  const at = (i: number): [number, number] => [i % w, Math.floor(i / w)];

  if (o.quick) {
    for (const [i, t] of targets) {
      const [x, y] = at(i);
      if (mode !== "keep" || model.fits(x, y, t.target)) model.set(x, y, t.target);
    }
    return { model, colors };
  }

  const rule = model.rule;
  if (rule?.ks && !rule.ks.hires) pairWidePixels(model, targets, shaded, o.light);

  if (mode === "allow" || mode === "sprites" || !rule || !model.guard) {
    for (const [i, t] of targets) model.set(...at(i), t.target);
    return { model, colors };
  }
  const family = familyOf(context.info);
  const fli = family === "fli" || family === "fli_sprites";

  // Whole cells first: a cell that takes all its targets together.
  if (!fli && !rule.ks) {
    const cells = new Map<number, number[]>();
    for (const i of targets.keys()) {
      const x = i % w;
      const cell = model.guard.cellOf(x, (i - x) / w);
      if (cell < 0) continue;
      const list = cells.get(cell);
      if (list) list.push(i);
      else cells.set(cell, [i]);
    }
    for (const list of cells.values()) {
      if (model.takeWhole(list.map(at), list.map((i) => targets.get(i)!.target))) for (const i of list) targets.delete(i);
    }
  }

  // Then whatever fits, pass by pass, as others make room.
  if (mode === "keep" || (!fli && !rule.ks?.hires)) {
    for (let pass = 0; pass < 16 && targets.size > 0; pass++) {
      let set = 0;
      for (const [i, t] of targets) {
        const x = i % w;
        const y = (i - x) / w;
        if (model.fits(x, y, t.target) && model.set(x, y, t.target)) {
          targets.delete(i);
          set++;
        }
      }
      if (set === 0) break;
    }
  }

  // The rest: keeping the cells, the furthest step that fits; recolouring, the target itself.
  const careful = mode === "keep" || !!rule.legal;
  for (const [i, t] of targets) {
    const [x, y] = at(i);
    if (!careful) {
      model.set(x, y, t.target);
      continue;
    }
    const fits = (c: number) => c !== t.color && model.fits(x, y, c);
    let done = false;
    if (o.capped || Math.abs(t.n) > 1) {
      for (let k = Math.min(Math.abs(t.n), t.steps.length) - 1; k >= 0 && !done; k--) {
        if (fits(t.steps[k]!)) done = model.set(x, y, t.steps[k]!) || true;
      }
    }
    if (!done && !o.capped) {
      const step = t.steps.find((c) => model.fits(x, y, c)) ?? t.steps[0]!;
      if (step !== t.color) model.set(x, y, step);
    }
  }
  return { model, colors };
}

/**
 * On the multicolour formats with sprites each wide pixel is two picture pixels: its halves step
 * together or not at all.
 */
function pairWidePixels(model: CellLimitModel, targets: Map<number, Target>, shaded: ReadonlyMap<number, number>, light: readonly number[]): void {
  const ks = model.rule!.ks!;
  const w = model.pic.w;
  const decided = new Map<number, number | null>();
  for (const [i, t] of targets) {
    const x = i % w;
    if ((x ^ 1) >= w) continue;
    const p = i - x + (x ^ 1);
    const partner = targets.get(p);
    if (model.colorAt(p) === t.target || partner?.target === t.target) continue;
    const sprite = ks.cover[i] ?? -1;
    const n = shaded.get(p);
    if ((sprite >= 0 && ks.kinds[sprite] === "hires") || n === undefined || Math.sign(n) !== Math.sign(t.n)) {
      decided.set(i, null);
      continue;
    }
    // Both halves take the colour further that way (the higher index on equal lightness), whichever half decides.
    const other = partner?.target ?? model.colorAt(p);
    const dir = Math.sign(t.n);
    const further = (light[other]! - light[t.target]!) * dir || other - t.target;
    decided.set(i, further > 0 ? other : t.target);
  }
  for (const [i, target] of decided) {
    if (target === null) targets.delete(i);
    else targets.set(i, { ...targets.get(i)!, target });
  }
}

/** Said when a shade fill changes nothing. */
export function nothingToShade(colors: number, dir: 1 | -1): string {
  return `Nothing to shade: ${colors === 1 ? "the color is" : "the colors are"} already the ${dir > 0 ? "lightest" : "darkest"} on the ramp.`;
}
