// What the preview's stage draws: the screen image at one pixel a screen pixel (border, line borders,
// the FLI band and the picture), and the modern flat screen's scan lines and softness over it.

import { rgbaOf } from "../canvas/color_pixels";
import { drawScreenBorder } from "../canvas/screen_border";
import type { Pic } from "../client/picture";
import type { Layout } from "./layout";

/** A picture-sized canvas of the picture's colours, when one is current. */
export interface PreviewFrame {
  canvas: CanvasImageSource & { width: number; height: number };
  version: number;
}

/** The screen image on a 2D canvas of the layout's screen size. */
/** The CRT view's chip decides the video standard of a picture that names none, as in the layout. */
export function drawScreenImage(g: CanvasRenderingContext2D, pic: Pic, l: Layout, border: boolean, crt: { border: number; vic: string }, frame: PreviewFrame | null): void {
  const [p0, p1] = pic.px;
  g.imageSmoothingEnabled = false;
  g.clearRect(0, 0, l.sw, l.sh);
  if (border) {
    const own = typeof pic.border === "number" ? pic.border : crt.border;
    const [r, gr, b] = pic.palette[own & 15] ?? [0, 0, 0];
    g.fillStyle = `rgb(${r},${gr},${b})`;
    g.fillRect(0, 0, l.sw, l.sh);
  }
  drawScreenBorder(g, pic, { ox: l.offX, oy: l.offY, dx: p0, dy: p1 }, pic.palette, border, crt.vic);
  let source: CanvasImageSource;
  if (frame && frame.canvas.width === pic.w && frame.canvas.height === pic.h) source = frame.canvas;
  else {
    const own = document.createElement("canvas");
    own.width = pic.w;
    own.height = pic.h;
    const image = new ImageData(pic.w, pic.h);
    rgbaOf(pic.shown, pic.palette, image.data);
    own.getContext("2d")!.putImageData(image, 0, 0);
    source = own;
  }
  g.drawImage(source, l.offX, l.offY, pic.w * p0, pic.h * p1);
}

/**
 * The modern screen: each line of the image (a × b) box-filtered to W columns (blurred along the
 * line by the softness), repeated `rows` times, its last floor(rows / 2) rows darkened by `scan`.
 */
export function displayPixels(src: ArrayLike<number>, a: number, b: number, W: number, rows: number, scan: number, soft: number, out = new Uint8ClampedArray(W * b * rows * 4)): Uint8ClampedArray {
  const k = W / a;
  const line = new Float32Array(W * 3);
  const blurred = new Float32Array(a * 3);
  const dark = rows >= 2 ? Math.floor(rows / 2) : 0;
  for (let y = 0; y < b; y++) {
    const at = (x: number, c: number) => src[(y * a + Math.min(a - 1, Math.max(0, x))) * 4 + c]!;
    if (soft > 0) for (let x = 0; x < a; x++) for (let c = 0; c < 3; c++) blurred[x * 3 + c] = 0.25 * at(x - 1, c) + 0.5 * at(x, c) + 0.25 * at(x + 1, c);
    for (let x = 0; x < W; x++) {
      const s0 = x / k;
      const s1 = (x + 1) / k;
      for (let c = 0; c < 3; c++) {
        let sum = 0;
        for (let i = Math.floor(s0); i < Math.ceil(s1) && i < a; i++) sum += (Math.min(s1, i + 1) - Math.max(s0, i)) * at(i, c);
        let v = sum / (s1 - s0);
        if (soft > 0) {
          const u = (x + 0.5) / k - 0.5;
          const i0 = Math.floor(u);
          const t = u - i0;
          const pick = (i: number) => blurred[Math.min(a - 1, Math.max(0, i)) * 3 + c]!;
          v = v * (1 - soft) + ((1 - t) * pick(i0) + t * pick(i0 + 1)) * soft;
        }
        line[x * 3 + c] = v;
      }
    }
    for (let r = 0; r < rows; r++) {
      const m = r >= rows - dark ? 1 - scan : 1;
      const base = (y * rows + r) * W * 4;
      for (let x = 0; x < W; x++) {
        for (let c = 0; c < 3; c++) out[base + x * 4 + c] = line[x * 3 + c]! * m;
        out[base + x * 4 + 3] = 255;
      }
    }
  }
  return out;
}
