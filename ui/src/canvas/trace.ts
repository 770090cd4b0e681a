// The source traced over the painting: drawn once into an offscreen canvas in the framing's
// placement, kept only where no hand edit shows when it goes under the edits, and laid over the
// picture at its opacity.

import type { Pic } from "../client/picture";
import { uneditedMask } from "./color_pixels";
import type { DeviceGeometry } from "./geometry";

export interface TraceInput {
  pic: Pic;
  source: CanvasImageSource;
  frameMode: string | undefined;
  /** The picture's device geometry. */
  at: DeviceGeometry;
  backing: [number, number];
  grey: boolean;
  opacity: number;
  under: boolean;
  /** A live stroke's pixels, which hide the trace under them before the stroke ends. */
  preview: ReadonlyMap<number, number> | null;
  version: number;
}

function canvas(): HTMLCanvasElement {
  return document.createElement("canvas");
}

export function createTrace() {
  const drawn = canvas();
  const mask = canvas();
  let key: unknown[] = [];

  const build = ({ pic, source, frameMode, at: d, backing, grey, under, preview }: TraceInput) => {
    drawn.width = backing[0];
    drawn.height = backing[1];
    const t = drawn.getContext("2d")!;
    t.clearRect(0, 0, drawn.width, drawn.height);
    const band = pic.frame?.band ?? 0;
    const [sw, sh] = pic.frame?.screen ?? [pic.w + band, pic.h];
    const rect = pic.frame?.place ?? (frameMode === "fit" ? pic.frame?.fit : pic.frame?.fill) ?? [0, 0, 1, 1];
    t.save();
    t.beginPath();
    t.rect(d.ox, d.oy, pic.w * d.dx, pic.h * d.dy);
    t.clip();
    if (grey) t.filter = "grayscale(1)";
    t.imageSmoothingEnabled = true;
    t.imageSmoothingQuality = "high";
    // The placement is in fractions of the screen, which starts at the band's left edge.
    const x = d.ox + (rect[0] * sw - band) * d.dx;
    t.drawImage(source, x, d.oy + rect[1] * sh * d.dy, (rect[2] - rect[0]) * sw * d.dx, (rect[3] - rect[1]) * sh * d.dy);
    t.restore();
    if (!under || pic.w === 0 || pic.h === 0) return;
    mask.width = pic.w;
    mask.height = pic.h;
    const image = new ImageData(pic.w, pic.h);
    image.data.set(uneditedMask(pic.layer, [preview]));
    mask.getContext("2d")!.putImageData(image, 0, 0);
    t.globalCompositeOperation = "destination-in";
    t.imageSmoothingEnabled = false;
    t.drawImage(mask, d.ox, d.oy, pic.w * d.dx, pic.h * d.dy);
    t.globalCompositeOperation = "source-over";
  };

  return {
    /** Draws the trace onto a context whatever its transform; rebuilt only when its inputs change. */
    draw(g: CanvasRenderingContext2D, input: TraceInput): void {
      const { pic, at: d } = input;
      const rect = pic.frame?.place ?? (input.frameMode === "fit" ? pic.frame?.fit : pic.frame?.fill);
      const next = [
        input.source, rect?.join(), pic.frame?.band, d.ox, d.oy, d.dx, d.dy, ...input.backing, input.grey, input.under,
        input.under ? pic.layer : null, input.under ? input.preview : null, input.under ? input.version : null,
      ];
      if (!next.every((v, i) => v === key[i])) {
        key = next;
        build(input);
      }
      g.save();
      g.setTransform(1, 0, 0, 1, 0, 0);
      g.globalAlpha = input.opacity;
      g.drawImage(drawn, 0, 0);
      g.restore();
    },
  };
}
