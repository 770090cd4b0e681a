// What the tools and overlays hand the canvas: a stroke's live preview, the hovered pixel, the
// marching-ants phase, pixels to flash, and where the picture's frame lay when last drawn.

import type { PixelRect } from "./geometry";
import type { RulerLayout } from "./rulers";

/** Where the canvas last drew the picture and what lies around it. */
export interface CanvasFrame {
  /** The picture's top left on the canvas, in CSS pixels. */
  origin: [number, number];
  /** The canvas's CSS size. */
  size: [number, number];
  /** The picture with its screen border, in picture pixels, while the border shows; else null. */
  border: PixelRect | null;
  /** The rulers, while they show. */
  rulers: RulerLayout | null;
}

export interface CanvasState {
  /** Pixel index to colour (255: the conversion's own pixel) of the stroke being drawn. */
  preview: Map<number, number> | null;
  /** The preview is a sketch-layer stroke. */
  sketch: boolean;
  dragging: boolean;
  version: number;
  hover: [number, number] | null;
  /** The picture pixel at the canvas's centre, as last drawn. */
  center: [number, number];
  ants: number;
  flash: { pixels: number[]; until: number } | null;
  frame: CanvasFrame | null;
  /** Asks the canvas to draw again. */
  redraw: () => void;
  setPreview(map: Map<number, number> | null, sketch?: boolean): void;
  flashPixels(indices: number[]): void;
}

const FLASH_MS = 1100;
const FLASH_REDRAW_MS = 1150;

export function createCanvasState(now: () => number = () => performance.now()): CanvasState {
  const state: CanvasState = {
    preview: null,
    sketch: false,
    dragging: false,
    version: 0,
    hover: null,
    center: [0, 0],
    ants: 0,
    flash: null,
    frame: null,
    redraw: () => undefined,
    setPreview(map, sketch = false) {
      state.preview = map && map.size > 0 ? map : null;
      if (state.preview) state.sketch = sketch;
      state.version++;
      state.redraw();
    },
    flashPixels(indices) {
      state.flash = { pixels: [...indices], until: now() + FLASH_MS };
      state.redraw();
      setTimeout(() => state.redraw(), FLASH_REDRAW_MS);
    },
  };
  return state;
}
