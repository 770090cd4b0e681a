// The curve editor's gestures without the drawing: presses, drags that may take an inner point off
// the curve, double-clicks, and keys. Each change is reported with the phase of its undo step.

import type { CurvePoint } from "../engine/settings";
import {
  addInWidestGap,
  addPoint,
  displayedPoints,
  HIT_RADIUS,
  hitPoint,
  isInner,
  movePoint,
  OFF_BOX,
  removePoint,
  samePoints,
  toneCurveFunction,
} from "./tone_curve";

/** "start" begins an undo step, "more" merges into it, "end" merges and settles it, "once" is a step alone. */
export type CurvePhase = "start" | "more" | "end" | "once";

const DOUBLE_CLICK_MS = 800;
const NEAR_CURVE = 1.5 * HIT_RADIUS;

interface Drag {
  index: number;
  offset: [number, number];
  /** The points with the dragged one where it last was on the curve. */
  base: CurvePoint[];
  off: boolean;
  sent: boolean;
}

export class CurveEditorState {
  points: CurvePoint[];
  selected: number | null = null;
  private drag: Drag | null = null;
  private added: { at: number; x: number } | null = null;
  private keyed = false;

  constructor(
    curve: readonly CurvePoint[],
    private readonly report: (points: CurvePoint[], phase: CurvePhase) => void,
  ) {
    this.points = displayedPoints(curve);
  }

  get dragging(): boolean {
    return this.drag !== null;
  }

  /** The settings' curve, taken whenever no gesture of the editor's own is under way. */
  follow(curve: readonly CurvePoint[]): void {
    if (this.drag || this.keyed) return;
    const shown = displayedPoints(curve);
    if (!samePoints(shown, this.points)) {
      this.points = shown;
      if (this.selected !== null && this.selected >= shown.length) this.selected = null;
    }
  }

  private send(phase: CurvePhase): void {
    this.report(this.points.map((p): CurvePoint => [p[0], p[1]]), phase);
  }

  press(x: number, y: number, time: number): void {
    const hit = hitPoint(this.points, x, y);
    if (hit !== null) {
      const p = this.points[hit]!;
      this.selected = hit;
      this.drag = { index: hit, offset: [x - p[0], y - p[1]], base: this.points, off: false, sent: false };
      return;
    }
    const onCurve = toneCurveFunction(this.points)(x);
    const added = addPoint(this.points, x, Math.abs(onCurve - y) <= NEAR_CURVE ? onCurve : y);
    if (!added) return;
    this.points = added.points;
    this.send("start");
    this.selected = added.at;
    this.drag = { index: added.at, offset: [0, 0], base: this.points, off: false, sent: true };
    this.added = { at: time, x: added.points[added.at]![0] };
  }

  move(x: number, y: number): void {
    const drag = this.drag;
    if (!drag) return;
    const tx = x - drag.offset[0];
    const ty = y - drag.offset[1];
    let next: CurvePoint[];
    if (isInner(drag.base, drag.index) && (ty > 1 + OFF_BOX || ty < -OFF_BOX)) {
      drag.off = true;
      next = removePoint(drag.base, drag.index);
      this.selected = null;
    } else {
      drag.off = false;
      drag.base = movePoint(drag.base, drag.index, tx, ty);
      next = drag.base;
      this.selected = drag.index;
    }
    if (samePoints(next, this.points)) return;
    this.points = next;
    this.send(drag.sent ? "more" : "start");
    drag.sent = true;
  }

  release(): void {
    const drag = this.drag;
    if (!drag) return;
    this.drag = null;
    if (drag.sent) this.send("end");
    if (drag.off) this.selected = null;
  }

  doubleClick(x: number, y: number, time: number): void {
    this.drag = null;
    const added = this.added;
    this.added = null;
    if (added && time - added.at < DOUBLE_CLICK_MS) {
      const at = this.points.findIndex((p) => p[0] === added.x);
      if (at >= 0 && isInner(this.points, at)) {
        this.points = removePoint(this.points, at);
        this.send("end");
      }
    } else {
      const hit = hitPoint(this.points, x, y);
      if (hit !== null && isInner(this.points, hit)) {
        this.points = removePoint(this.points, hit);
        this.send("once");
      }
    }
    this.selected = null;
  }

  private endKeys(): void {
    if (!this.keyed) return;
    this.keyed = false;
    this.send("end");
  }

  /** A key while the editor has the focus; true when the editor took it. */
  keyDown(key: string, shift: boolean): boolean {
    const arrow = key.startsWith("Arrow");
    if (!arrow) this.endKeys();
    if (key === "Tab") {
      const n = this.points.length;
      if (this.selected === null) {
        if (shift) return false;
        this.selected = 0;
        return true;
      }
      const next = this.selected + (shift ? -1 : 1);
      if (next < 0 || next >= n) {
        this.selected = null;
        return false;
      }
      this.selected = next;
      return true;
    }
    if (key === "+" || key === "=") {
      const added = addInWidestGap(this.points);
      if (added) {
        this.points = added.points;
        this.selected = added.at;
        this.send("once");
      }
      return true;
    }
    if (key === "Delete" || key === "Backspace") {
      if (this.selected !== null && isInner(this.points, this.selected)) {
        this.points = removePoint(this.points, this.selected);
        this.send("once");
      }
      this.selected = null;
      return true;
    }
    if (arrow) {
      if (this.selected === null) return true;
      const step = shift ? 0.05 : 0.01;
      const moves: Record<string, [number, number]> = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, step], ArrowDown: [0, -step] };
      const [dx, dy] = moves[key] ?? [0, 0];
      const p = this.points[this.selected]!;
      const next = movePoint(this.points, this.selected, p[0] + dx, p[1] + dy);
      if (samePoints(next, this.points)) return true;
      this.points = next;
      this.send(this.keyed ? "more" : "start");
      this.keyed = true;
      return true;
    }
    return false;
  }

  keyUp(key: string): void {
    if (key.startsWith("Arrow")) this.endKeys();
  }

  blur(): void {
    this.endKeys();
    this.selected = null;
  }
}
