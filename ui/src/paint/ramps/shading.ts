// Shading: stepping pixels along their ramps under the cell limits, one pixel at a time for the
// Pencil's Shade, or a whole area at once for the shade fills.

import { familyOf } from "../../engine/format_family";
import { CellLimitModel, modeInForce, type CellMode, type ModelContext } from "../cell_limit_model";
import { popcount } from "../cell_rules";
import { PixelValues } from "../pixel_values";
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

/** The pixels to step: each one's target (in the order first listed), and its colour, count and steps. */
interface Targets {
  target: PixelValues;
  color: Uint8Array;
  n: Float64Array;
  steps: (readonly number[])[];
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
  const size = w * h;
  const rampOf: (readonly number[])[] = [];
  // By colour and way: colour × 2, plus 1 lighter.
  const stepsOf: number[][] = [];
  let met = 0;
  const shaded = new Float64Array(size);
  const t: Targets = { target: new PixelValues(size), color: new Uint8Array(size), n: new Float64Array(size), steps: [] };
  for (const [i, n] of pixels) {
    if (!n || !Number.isInteger(i) || i < 0 || i >= size) continue;
    shaded[i] = n;
    const color = model.colorAt(i);
    met |= 1 << color;
    const dir = n > 0 ? 1 : -1;
    const key = color * 2 + (dir > 0 ? 1 : 0);
    let steps = stepsOf[key];
    if (!steps) {
      const ramp = (rampOf[color] ??= o.ramp(color));
      steps = stepsOf[key] = rampSteps(color, ramp, dir, o.light);
    }
    const target = steps[Math.min(Math.abs(n), steps.length) - 1];
    if (target === undefined || target === color) continue;
    t.target.set(i, target);
    t.color[i] = color;
    t.n[i] = n;
    t.steps[i] = steps;
  }
  const colors = popcount(met);
  const targets = t.target;
  if (targets.size === 0) return { model: null, colors };

  if (o.quick) {
    targets.each((i, target) => {
      const x = i % w;
      const y = (i - x) / w;
      if (mode !== "keep" || model.fits(x, y, target)) model.set(x, y, target);
    });
    return { model, colors };
  }

  const rule = model.rule;
  if (rule?.ks && !rule.ks.hires) pairWidePixels(model, t, shaded, o.light);

  if (mode === "allow" || mode === "sprites" || !rule || !model.guard) {
    targets.each((i, target) => void model.set(i % w, Math.floor(i / w), target));
    return { model, colors };
  }
  const family = familyOf(context.info);
  const fli = family === "fli" || family === "fli_sprites";

  // Whole cells first: a cell that takes all its targets together.
  if (!fli && !rule.ks) {
    const guard = model.guard;
    const cells = new Map<number, number[]>();
    targets.each((i) => {
      const x = i % w;
      const cell = guard.cellOf(x, (i - x) / w);
      if (cell < 0) return;
      const list = cells.get(cell);
      if (list) list.push(i);
      else cells.set(cell, [i]);
    });
    for (const list of cells.values()) {
      const at = list.map((i): [number, number] => [i % w, Math.floor(i / w)]);
      if (model.takeWhole(at, list.map((i) => targets.get(i)!))) for (const i of list) targets.delete(i);
    }
  }

  // Then whatever fits, pass by pass, as others make room.
  if (mode === "keep" || (!fli && !rule.ks?.hires)) {
    for (let pass = 0; pass < 16 && targets.size > 0; pass++) {
      let set = 0;
      targets.each((i, target) => {
        const x = i % w;
        const y = (i - x) / w;
        if (model.fits(x, y, target) && model.set(x, y, target)) {
          targets.delete(i);
          set++;
        }
      });
      if (set === 0) break;
    }
  }

  // The rest: keeping the cells, the furthest step that fits; recolouring, the target itself.
  const careful = mode === "keep" || !!rule.legal;
  targets.each((i, target) => {
    const x = i % w;
    const y = (i - x) / w;
    if (!careful) {
      model.set(x, y, target);
      return;
    }
    const color = t.color[i]!;
    const n = t.n[i]!;
    const steps = t.steps[i]!;
    const fits = (c: number) => c !== color && model.fits(x, y, c);
    let done = false;
    if (o.capped || Math.abs(n) > 1) {
      for (let k = Math.min(Math.abs(n), steps.length) - 1; k >= 0 && !done; k--) {
        if (fits(steps[k]!)) done = model.set(x, y, steps[k]!) || true;
      }
    }
    if (!done && !o.capped) {
      const step = steps.find((c) => model.fits(x, y, c)) ?? steps[0]!;
      if (step !== color) model.set(x, y, step);
    }
  });
  return { model, colors };
}

/**
 * On the multicolour formats with sprites each wide pixel is two picture pixels: its halves step
 * together or not at all.
 */
function pairWidePixels(model: CellLimitModel, t: Targets, shaded: Float64Array, light: readonly number[]): void {
  const ks = model.rule!.ks!;
  const w = model.pic.w;
  const targets = t.target;
  const decided = new Map<number, number | null>();
  targets.each((i, target) => {
    const x = i % w;
    if ((x ^ 1) >= w) return;
    const p = i - x + (x ^ 1);
    const partner = targets.get(p);
    if (model.colorAt(p) === target || partner === target) return;
    const sprite = ks.cover[i] ?? -1;
    const n = shaded[p]!;
    if ((sprite >= 0 && ks.kinds[sprite] === "hires") || n === 0 || Math.sign(n) !== Math.sign(t.n[i]!)) {
      decided.set(i, null);
      return;
    }
    // Both halves take the colour further that way (the higher index on equal lightness), whichever half decides.
    const other = partner ?? model.colorAt(p);
    const dir = Math.sign(t.n[i]!);
    const further = (light[other]! - light[target]!) * dir || other - target;
    decided.set(i, further > 0 ? other : target);
  });
  for (const [i, target] of decided) {
    if (target === null) targets.delete(i);
    else targets.set(i, target);
  }
}

/** Said when a shade fill changes nothing. */
export function nothingToShade(colors: number, dir: 1 | -1): string {
  return `Nothing to shade: ${colors === 1 ? "the color is" : "the colors are"} already the ${dir > 0 ? "lightest" : "darkest"} on the ramp.`;
}
