// Draws the shown plane of the rendered picture into a canvas, one canvas pixel a picture pixel;
// the page scales it with CSS by the pixel shape.

import type { InterfaceStore } from "../client/interface_store";
import type { Pic } from "../client/picture";

function draw(target: HTMLCanvasElement, pic: Pic): void {
  target.width = Math.max(1, pic.w);
  target.height = Math.max(1, pic.h);
  const g = target.getContext("2d");
  if (!g || pic.w === 0 || pic.h === 0) return;
  const pixels = g.createImageData(pic.w, pic.h);
  const out = pixels.data;
  for (let i = 0; i < pic.shown.length; i++) {
    const rgb = pic.palette[pic.shown[i]! & 0x0f] ?? [0, 0, 0];
    out[4 * i] = rgb[0];
    out[4 * i + 1] = rgb[1];
    out[4 * i + 2] = rgb[2];
    out[4 * i + 3] = 255;
  }
  g.putImageData(pixels, 0, 0);
  const [pw, ph] = pic.px ?? [1, 1];
  target.style.aspectRatio = `${pic.w * pw} / ${pic.h * ph}`;
}

/** Keeps the canvas showing the store's picture; gives the function that stops it. */
export function attachPictureCanvas(target: HTMLCanvasElement, store: InterfaceStore): () => void {
  const pic = store.get().pic;
  if (pic) draw(target, pic);
  return store.subscribe((state, previous) => {
    if (state.pic && state.pic !== previous.pic) draw(target, state.pic);
  });
}
