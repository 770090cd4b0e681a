// The screen border around a picture: the visible frame of the video standard, and the colour each
// raster line's border shows.

import type { Pic } from "../client/picture";
import type { Rgb } from "../engine/settings";
import type { DeviceGeometry, PixelRect } from "./geometry";

type BorderPicture = Pick<Pic, "w" | "h" | "px" | "border" | "lines" | "screen">;

/** NTSC when the picture says so, PAL when it names another standard, else by the chip model. */
export function isPal(video: string | undefined, chip: string | undefined): boolean {
  if (video === "ntsc") return false;
  if (video) return true;
  return chip === "6569";
}

function finite(v: unknown): v is number {
  return typeof v === "number" && Number.isFinite(v);
}

/**
 * Where the picture's top left lies on the C64 screen: the screen x (0 the text area's left edge)
 * and the raster line; by default centred in the 320 × 200 text area from line 51.
 */
export function pictureOnScreen(pic: Pick<Pic, "w" | "h" | "px" | "screen">, chip?: string): { left: number; top: number; pal: boolean } {
  const [p0, p1] = pic.px;
  const pal = isPal(pic.screen?.video, chip);
  const left = finite(pic.screen?.left) ? pic.screen.left : (320 - pic.w * p0) / 2;
  const palTop = pal && finite(pic.screen?.top_pal) ? pic.screen.top_pal : undefined;
  const top = palTop ?? (finite(pic.screen?.top) ? pic.screen.top : 51 + (200 - pic.h * p1) / 2);
  return { left, top, pal };
}

/** The border rectangle in picture pixels: the visible frame joined with the picture. */
export function borderRect(pic: BorderPicture, chip?: string): PixelRect {
  const [p0, p1] = pic.px;
  const { left, top, pal } = pictureOnScreen(pic, chip);
  const frameTop = pal ? 16 : 31;
  const frameLines = pal ? 272 : 240;
  return [
    Math.min(0, (-32 - left) / p0),
    Math.min(0, (frameTop - top) / p1),
    Math.max(pic.w, (352 - left) / p0),
    Math.max(pic.h, (frameTop + frameLines - top) / p1),
  ];
}

/**
 * The border colour each picture line shows. On PAL, with wide pixels and one strip colour a line,
 * a line whose border and strip colours both change keeps the colour of the line before: the
 * register write lands a line late there.
 */
export function borderLineColors(pic: BorderPicture, chip?: string): number[] {
  const own = Array.from({ length: pic.h }, (_, y) => pic.lines?.border?.[y] ?? pic.border ?? 0);
  const strip = pic.lines?.strip;
  const walk = isPal(pic.screen?.video, chip) && pic.px[0] === 2 && !!strip && strip.length === pic.h;
  return walk ? bordersShown(own, strip) : own;
}

/**
 * The border each line shows when the viewer has time between lines for one colour change: on
 * lines 1-196 a line whose border and background (`bg`) both change, to two colours, keeps the
 * border of the line before.
 */
export function bordersShown(asked: readonly number[], bg: readonly number[]): number[] {
  const shown = [...asked];
  for (let y = 1; y < asked.length; y++) {
    const late = y <= 196 && asked[y] !== shown[y - 1] && bg[y] !== bg[y - 1] && asked[y] !== bg[y];
    shown[y] = late ? shown[y - 1]! : asked[y]!;
  }
  return shown;
}

function css([r, g, b]: Rgb): string {
  return `rgb(${r},${g},${b})`;
}

/**
 * The border around the picture in device pixels, each line in the colour it shows, and the FLI
 * band's per-line colours left of the picture; colours from the palette given (the brightness
 * palette while that view is on).
 */
export function drawScreenBorder(g: CanvasRenderingContext2D, pic: Pic, d: DeviceGeometry, palette: readonly Rgb[], border: boolean, chip?: string): void {
  const colourOf = (c: number) => css(palette[c & 15] ?? [0, 0, 0]);
  const X = (x: number) => d.ox + x * d.dx;
  const Y = (y: number) => d.oy + y * d.dy;
  if (border && typeof pic.border === "number") {
    const [x0, y0, x1, y1] = borderRect(pic, chip);
    g.fillStyle = colourOf(pic.border);
    g.fillRect(X(x0), Y(y0), (x1 - x0) * d.dx, (y1 - y0) * d.dy);
    borderLineColors(pic, chip).forEach((c, y) => {
      if (c === pic.border) return;
      g.fillStyle = colourOf(c);
      g.fillRect(X(x0), Y(y), (x1 - x0) * d.dx, d.dy);
    });
  }
  const band = pic.frame?.band ?? 0;
  const strip = pic.lines?.strip;
  if (band <= 0 || !strip) return;
  strip.forEach((c, y) => {
    if (y >= pic.h) return;
    g.fillStyle = colourOf(c);
    g.fillRect(X(-band), Y(y), band * d.dx, d.dy);
  });
}
