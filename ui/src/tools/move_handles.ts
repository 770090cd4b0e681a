// The floating piece's handles on the screen: its frame turned by its angle, eight square grips
// on the corners and edge middles that scale it, a round knob above the top edge that turns it;
// what the pointer hits, and the turn or the size and centre a drag of one gives.

/** Where the piece lies: its centre and size before the turn in picture pixels, its angle, the canvas scale. */
export interface PieceFrame {
  cx: number;
  cy: number;
  w: number;
  h: number;
  /** Degrees clockwise. */
  angle: number;
  sw: number;
  sh: number;
}

export type Grip = "rotate" | "nw" | "n" | "ne" | "e" | "se" | "s" | "sw" | "w";
export const SQUARE_GRIPS: readonly Exclude<Grip, "rotate">[] = ["nw", "n", "ne", "e", "se", "s", "sw", "w"];

/** CSS pixels: the knob beyond the top edge, its reach, and the reach of the frame's edges. */
export const KNOB_OFFSET = 22;
const KNOB_REACH = 9;
const EDGE_REACH = 5;

type Point = [number, number];

const radians = (deg: number) => (deg * Math.PI) / 180;

/** A point of the frame's own turned coordinates (from its centre, CSS pixels) on the screen (from the picture's top left). */
export function toScreen(f: PieceFrame, u: number, v: number): Point {
  const c = Math.cos(radians(f.angle));
  const s = Math.sin(radians(f.angle));
  return [f.cx * f.sw + u * c - v * s, f.cy * f.sh + u * s + v * c];
}

/** A screen point in the frame's own turned coordinates. */
export function toFrame(f: PieceFrame, X: number, Y: number): Point {
  const c = Math.cos(radians(f.angle));
  const s = Math.sin(radians(f.angle));
  const dx = X - f.cx * f.sw;
  const dy = Y - f.cy * f.sh;
  return [dx * c + dy * s, -dx * s + dy * c];
}

const halves = (f: PieceFrame): Point => [(f.w * f.sw) / 2, (f.h * f.sh) / 2];

export function knobAt(f: PieceFrame): Point {
  return toScreen(f, 0, -halves(f)[1] - KNOB_OFFSET);
}

/** Each square grip's place on the screen. */
export function gripPoints(f: PieceFrame): [Exclude<Grip, "rotate">, Point][] {
  const [A, B] = halves(f);
  const at: Record<Exclude<Grip, "rotate">, Point> = {
    nw: [-A, -B], n: [0, -B], ne: [A, -B], e: [A, 0], se: [A, B], s: [0, B], sw: [-A, B], w: [-A, 0],
  };
  return SQUARE_GRIPS.map((g) => [g, toScreen(f, ...at[g])]);
}

/** The handle under a screen point: the knob within 9 px, the frame's edges within 5 px (corners where both are near). */
export function gripAt(f: PieceFrame, X: number, Y: number): Grip | null {
  const [kx, ky] = knobAt(f);
  if (Math.hypot(X - kx, Y - ky) <= KNOB_REACH) return "rotate";
  const [A, B] = halves(f);
  const [u, v] = toFrame(f, X, Y);
  if (Math.abs(u) > A + EDGE_REACH || Math.abs(v) > B + EDGE_REACH) return null;
  const left = Math.abs(u + A) <= EDGE_REACH;
  const right = Math.abs(u - A) <= EDGE_REACH;
  const top = Math.abs(v + B) <= EDGE_REACH;
  const bottom = Math.abs(v - B) <= EDGE_REACH;
  if (top && left) return "nw";
  if (top && right) return "ne";
  if (bottom && right) return "se";
  if (bottom && left) return "sw";
  if (top && Math.abs(u) <= A) return "n";
  if (bottom && Math.abs(u) <= A) return "s";
  if (left && Math.abs(v) <= B) return "w";
  if (right && Math.abs(v) <= B) return "e";
  return null;
}

const RESIZE: Record<Exclude<Grip, "rotate">, string> = {
  nw: "nwse-resize", se: "nwse-resize", ne: "nesw-resize", sw: "nesw-resize", n: "ns-resize", s: "ns-resize", e: "ew-resize", w: "ew-resize",
};

/** The cursor over a grip: "grab" for the knob, a square's resize cursor turned with the piece in steps of 45°. */
export function gripCursor(grip: Grip, angle: number): string {
  if (grip === "rotate") return "grab";
  const k = SQUARE_GRIPS.indexOf(grip);
  const turned = SQUARE_GRIPS[(((k + Math.round(angle / 45)) % 8) + 8) % 8]!;
  return RESIZE[turned];
}

/** The screen angle of a point around the piece's centre, in degrees clockwise from straight up. */
function pointerAngle(f: PieceFrame, X: number, Y: number): number {
  return (Math.atan2(X - f.cx * f.sw, -(Y - f.cy * f.sh)) * 180) / Math.PI;
}

/** The angle a turn of the knob gives: the start angle plus the pointer's turn, whole degrees or (Shift) steps of 15°. */
export function turnedAngle(f: PieceFrame, start: number, from: Point, to: Point, shift: boolean): number {
  const angle = start + pointerAngle(f, ...to) - pointerAngle(f, ...from);
  return shift ? Math.round(angle / 15) * 15 : Math.round(angle);
}

/**
 * The size and centre a drag of a square grip gives: the pointer's movement taken into the turned
 * frame in picture pixels moves the grip's edges (never past 1 pixel from the opposite one); with
 * Shift the shape is kept, an edge grip growing the other way about the centre.
 */
export function scaledFrame(f: PieceFrame, grip: Exclude<Grip, "rotate">, from: Point, to: Point, shift: boolean): { w: number; h: number; centre: Point } {
  const c = Math.cos(radians(f.angle));
  const s = Math.sin(radians(f.angle));
  const DX = to[0] - from[0];
  const DY = to[1] - from[1];
  const dx = (DX * c + DY * s) / f.sw;
  const dy = (-DX * s + DY * c) / f.sh;
  let [l, r, t, b] = [-f.w / 2, f.w / 2, -f.h / 2, f.h / 2];
  if (grip.includes("w")) l = Math.min(l + dx, r - 1);
  if (grip.includes("e")) r = Math.max(r + dx, l + 1);
  if (grip.includes("n")) t = Math.min(t + dy, b - 1);
  if (grip.includes("s")) b = Math.max(b + dy, t + 1);
  if (shift) {
    const across = grip.includes("w") || grip.includes("e");
    const down = grip.includes("n") || grip.includes("s");
    const fx = (r - l) / f.w;
    const fy = (b - t) / f.h;
    const factor = across && down ? Math.max(fx, fy) : across ? fx : fy;
    const W = f.w * factor;
    const H = f.h * factor;
    if (grip.includes("w")) l = f.w / 2 - W;
    if (grip.includes("e")) r = -f.w / 2 + W;
    if (grip.includes("n")) t = f.h / 2 - H;
    if (grip.includes("s")) b = -f.h / 2 + H;
    if (!down) [t, b] = [-H / 2, H / 2];
    if (!across) [l, r] = [-W / 2, W / 2];
  }
  const [X, Y] = toScreen(f, ((l + r) / 2) * f.sw, ((t + b) / 2) * f.sh);
  return { w: Math.max(1, Math.round(r - l)), h: Math.max(1, Math.round(b - t)), centre: [X / f.sw, Y / f.sh] };
}
