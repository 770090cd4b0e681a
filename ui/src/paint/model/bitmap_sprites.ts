// The cell-limit model's branches for the bitmap-with-sprites formats: the hires formats' wide
// sprite pixels and open borders keep their pairs, and bulk operations are planned cell by cell
// over colour sets the guard accepts.

import { NO_EDIT } from "../../engine/document";
import { CellGuard } from "../cell_guard";
import { bit, currentColor as currentColorOf, maskColors, type SpriteCover } from "../cell_rules";
import { combinations } from "./combinations";
import type { ModelSteps } from "./steps";

/**
 * Whether a pixel outside the selection stays out: a wide pixel, or a wide sprite pixel, is one
 * unit, and a partner inside the selection takes the pixel in.
 */
export function outsideUnderSprites(m: ModelSteps, ks: SpriteCover, mask: Uint8Array, i: number): boolean {
  const x = i % m.pic.w;
  if ((x ^ 1) >= m.pic.w) return true;
  const partner = i - x + (x ^ 1);
  if (!mask[partner]) return true;
  const s = ks.cover[i] ?? -1;
  const shows = s >= 0 && (ks.colors[s] ?? []).includes(m.colorAt(i));
  if (ks.hires) return !(s >= 0 && ks.kinds[s] === "mc" && shows);
  return s >= 0 && ks.kinds[s] === "hires" && shows;
}

/**
 * The partner of a multicolour bitmap's wide pixel, painted with it. Under a hires sprite a pixel
 * painted in another colour than the sprite's own takes its partner along only when the partner
 * does not show the sprite's colour.
 */
export function widePartner(m: ModelSteps, ks: SpriteCover, x: number, y: number): number | null {
  const i = y * m.pic.w + x;
  const s = ks.cover[i] ?? -1;
  if (s >= 0 && ks.kinds[s] === "hires") {
    const p = i - x + (x ^ 1);
    if ((ks.colors[s] ?? []).includes(m.colorAt(p))) return null;
  }
  return x ^ 1;
}

/** The hires formats with sprites: wide sprite pixels and the open borders keep their pairs. */
export function hiresPairSet(m: ModelSteps, x: number, y: number, value: number): boolean | null {
  const ks = m.rule!.ks!;
  const g = m.guard!;
  const w = m.pic.w;
  const i = y * w + x;
  const px = x ^ 1;
  if (px >= w) return null;
  const p = i - x + px;
  const s = ks.cover[i] ?? -1;
  const inBorder = g.inBorder(x, y);
  const mcSprite = s >= 0 && ks.kinds[s] === "mc";
  const colors = s >= 0 ? (ks.colors[s] ?? []) : [];
  const takesPartner =
    (mcSprite && colors.includes(value) && colors.includes(m.colorAt(p)) && m.colorAt(p) !== value) || (inBorder && mcSprite);
  if (!takesPartner || m.outside(p)) return null;
  m.record(i, value);
  m.record(p, value);
  const before = m.snapshot([i, p]);
  if (m.valueAt(i) === value && m.valueAt(p) === value) return true;
  if (g.takePair(x, y, value)) {
    m.changes.set(i, value);
    m.changes.set(p, value);
    return true;
  }
  m.restore(before);
  m.refusedAsk.push([i, value]);
  return false;
}

/**
 * Bitmap with sprites, after settling: each cell reached takes the colour set (of its most
 * frequent colours and those that must stay) that a fresh guard accepts and that is nearest to
 * what was asked; the settled result and the picture before are candidates too.
 */
export function plannedSprites<P extends ModelSteps>(m: ModelSteps, plan: P, wanted: Map<number, number>, target: (i: number) => number): P {
  const rule = m.rule!;
  const ks = rule.ks!;
  const w = m.pic.w;
  const fresh = new CellGuard(m.pic, rule);
  const before = (i: number) => currentColorOf(m.pic, i);
  const settledColor = (i: number) => {
    const v = plan.changes.get(i);
    return v === undefined ? before(i) : v === NO_EDIT ? (m.pic.base[i] ?? 0) & 15 : v & 15;
  };
  const spriteColors = (i: number) => {
    const s = ks.cover[i] ?? -1;
    return s < 0 ? [] : (ks.colors[s] ?? []);
  };
  const hiresUnder = (i: number) => {
    const s = ks.cover[i] ?? -1;
    return s >= 0 && ks.kinds[s] === "hires";
  };
  const cells = new Map<string, [number, number]>();
  for (const i of wanted.keys()) {
    const x = i % w;
    const y = Math.floor(i / w);
    if (fresh.inBorder(x, y)) continue;
    const at = fresh.cellAt(x, y);
    if (at) cells.set(`${at[0]},${at[1]}`, at);
  }
  for (const [x0, y0] of cells.values()) {
    const pixels: number[] = [];
    for (let y = y0; y < Math.min(m.pic.h, y0 + fresh.cellH(y0)); y++) {
      for (let x = x0; x < Math.min(w, x0 + rule.cw); x++) if (!fresh.inBorder(x, y)) pixels.push(y * w + x);
    }
    const free = fresh.freeAt(x0, y0);
    const counts = new Map<number, number>();
    const stay = new Set<number>();
    for (const i of pixels) {
      const c = target(i);
      if (m.outside(i)) stay.add(before(i));
      if (free & bit(c) || spriteColors(i).includes(c)) continue;
      counts.set(c, (counts.get(c) ?? 0) + 1);
    }
    const frequent = [...counts].sort((a, b) => b[1] - a[1] || a[0] - b[0]).slice(0, 8).map(([c]) => c);
    const pool = [...new Set([...frequent, ...stay])].filter((c) => !(free & bit(c)));
    const k = Math.min(rule.limit, pool.length);
    const assign = (set: number[]): Map<number, number> => {
      const out = new Map<number, number>();
      const done = new Set<number>();
      for (const i of pixels) {
        if (done.has(i)) continue;
        done.add(i);
        if (m.outside(i)) {
          out.set(i, before(i));
          continue;
        }
        const choices = (p: number) => {
          const own = [...set, ...maskColors(free), ...spriteColors(p)];
          // In the hires formats a pixel left out of the selection may take its sprite's colours.
          return ks.hires || !m.outside(p) ? own : [...set, ...maskColors(free)];
        };
        const x = i % w;
        const partner = i - x + (x ^ 1);
        const paired =
          !ks.hires && (x ^ 1) < w && pixels.includes(partner) && !done.has(partner) && !m.outside(partner) &&
          !(hiresUnder(i) && spriteColors(i).includes(target(i))) && !(hiresUnder(partner) && spriteColors(partner).includes(target(partner)));
        if (paired) {
          // A wide pixel is chosen as one: the colour nearest to both halves.
          done.add(partner);
          let best = -1;
          let bestD = Infinity;
          for (const c of choices(i).filter((c) => choices(partner).includes(c))) {
            const d = m.distance(target(i), c) + m.distance(target(partner), c);
            if (d < bestD) {
              bestD = d;
              best = c;
            }
          }
          const c = best < 0 ? target(i) : best;
          out.set(i, c);
          out.set(partner, c);
          continue;
        }
        out.set(i, m.nearest(target(i), choices(i)));
      }
      return out;
    };
    const accepts = (colors: Map<number, number>): boolean => {
      const list = pixels.map((i) => [i % w, Math.floor(i / w)] as [number, number]);
      const values = pixels.map((i) => colors.get(i) ?? before(i));
      const ok = fresh.takeMany(list, values, (x, y) => before(y * w + x), true);
      if (ok) pixels.forEach((i, n) => fresh.force(i % w, Math.floor(i / w), values[n]!, before(i)));
      return ok;
    };
    const score = (colors: Map<number, number>) => pixels.reduce((sum, i) => sum + m.distance(target(i), colors.get(i) ?? before(i)), 0);
    const candidates: Map<number, number>[] = [new Map(pixels.map((i) => [i, settledColor(i)])), new Map(pixels.map((i) => [i, before(i)]))];
    for (const set of combinations(pool, k)) if ([...stay].every((c) => free & bit(c) || set.includes(c))) candidates.push(assign(set));
    let best: Map<number, number> | null = null;
    let bestScore = Infinity;
    for (const candidate of candidates) {
      const sc = score(candidate);
      if (sc < bestScore && accepts(candidate)) {
        bestScore = sc;
        best = candidate;
      }
    }
    if (!best) continue;
    for (const i of pixels) {
      const c = best.get(i)!;
      const asked = wanted.get(i);
      if (c === before(i) && asked === undefined) {
        plan.changes.delete(i);
        continue;
      }
      plan.changes.set(i, asked === NO_EDIT && c === ((m.pic.base[i] ?? 0) & 15) ? NO_EDIT : c);
      if (asked === undefined ? c !== before(i) : c !== target(i)) plan.recolored.add(i);
      else plan.recolored.delete(i);
    }
    // Requests that the chosen colouring now shows are no longer refused.
    const shown = new Set(pixels.filter((i) => wanted.has(i) && best!.get(i) === target(i)));
    for (let n = plan.refusedAsk.length - 1; n >= 0; n--) if (shown.has(plan.refusedAsk[n]![0])) plan.refusedAsk.splice(n, 1);
  }
  // Border pixels go in only where the border shows them.
  for (const [i, v] of wanted) {
    const x = i % w;
    const y = Math.floor(i / w);
    if (!fresh.inBorder(x, y) || v === NO_EDIT) continue;
    const partner = (x ^ 1) < w ? i - x + (x ^ 1) : i;
    if (!fresh.borderShows(i, v & 15, settledColor(partner))) {
      plan.changes.delete(i);
      if (!plan.refusedAsk.some(([r]) => r === i)) plan.refusedAsk.push([i, v & 15]);
    }
  }
  return plan;
}
