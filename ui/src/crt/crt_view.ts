// The CRT view's workings on its canvas: it asks the engine for the shown picture's signal when the
// picture or the signal settings change, hands it to the renderer, and zooms, pans and animates the
// dot crawl over it. The component around it shows the card, the info line and the failures.

import type { SendCommand } from "../client/command";
import type { InterfaceStore } from "../client/interface_store";
import type { CrtSignalReply } from "../engine/crt";
import { requestKey, signalArgs, tubeOptions, type CrtFields, type CrtSettings } from "./crt_settings";
import { createLatestRequest, type Timers } from "./latest_request";
import { CrtRenderer } from "./renderer";
import type { ScreenView } from "./tube_math";
import { fitToCanvas, infoLine, panView, zoomView } from "./view_rect";

export const SIGNAL_DELAY_MS = 60;

export interface CrtViewDeps extends Timers {
  store: InterfaceStore;
  crt: CrtSettings;
  send: SendCommand;
  /** The info line (null before a signal) and the failure text (null when none). */
  show(info: string | null, error: string | null): void;
  emit(name: string, detail: unknown): void;
  frameTime(run: (t: number) => void): unknown;
  cancelFrame(id: unknown): void;
}

/** The signal's bytes as 16-bit words, copied into a fresh array. */
export function halfWords(bytes: Uint8Array): Uint16Array {
  const words = new Uint16Array(bytes.length >> 1);
  new Uint8Array(words.buffer).set(bytes.subarray(0, words.length * 2));
  return words;
}

/** Frames later than this share of the frame time count as late. */
const LATE_SHARE = 1.5;
/** Late frames in a row for this long and the moving dot crawl gives way to the still picture. */
export const LATE_FOR_MS = 1000;

/**
 * Watches the moving dot crawl's display frames: `tick` takes each frame's time and gives the mean
 * frame time of a run of late frames once that run has lasted `LATE_FOR_MS`, else null.
 */
export function crawlWatch(frameMs: number) {
  let last: number | null = null;
  let lateFor = 0;
  let lateFrames = 0;
  return {
    tick(t: number): number | null {
      const gap = last === null ? 0 : t - last;
      last = t;
      if (gap > LATE_SHARE * frameMs) {
        lateFor += gap;
        lateFrames++;
      } else {
        lateFor = 0;
        lateFrames = 0;
      }
      return lateFor >= LATE_FOR_MS ? lateFor / lateFrames : null;
    },
  };
}

/** The info line's note once the moving dot crawl gave way to the still picture. */
export function stillNote(frameMs: number, tookMs: number): string {
  return `still picture: the moving dot crawl took ${Math.round(tookMs)} ms a frame, more than its ${frameMs.toFixed(1)} ms`;
}

/** What the dot crawl draws when nothing animates: the mean of both frames, or frame 0. */
export function stillFrame(crawl: CrtFields["crawl"]): number {
  return crawl === "averaged" ? 0.5 : 0;
}

/** Makes the canvas and its renderer inside the wrapper; throws the renderer's failure. */
export interface CrtViewHandle {
  detach(): void;
  /** The screen rectangle shown, null before a signal. */
  view(): ScreenView | null;
}

export function attachCrtView(wrap: HTMLElement, deps: CrtViewDeps): CrtViewHandle {
  const { store, crt } = deps;
  const canvas = document.createElement("canvas");
  canvas.className = "crt";
  wrap.append(canvas);
  let renderer: CrtRenderer;
  try {
    renderer = new CrtRenderer(canvas);
  } catch (error) {
    canvas.remove();
    throw error;
  }

  let geometry: CrtSignalReply | null = null;
  let view: ScreenView | null = null;
  let ms = 0;
  let level = 0;
  let error: string | null = null;
  let animated: number | null = null;
  let loop: unknown = null;
  /** Why the moving dot crawl stopped, until the crawl setting changes. */
  let slow: string | null = null;
  let drag: { x: number; y: number; view: ScreenView; id: number } | null = null;

  const show = () => deps.show(geometry ? infoLine(geometry, ms, level) + (slow ? ` · ${slow}` : "") : null, error);

  function fit(): void {
    if (!geometry || canvas.height === 0) return;
    view = fitToCanvas(renderer.fitView(crt.get().overscan), geometry.pixelAspect, canvas.width / canvas.height);
    deps.emit("kelvorin-crt-fit", true);
  }

  // Draws coalesce to one a display frame: a dragged slider or a fast wheel asks far more often.
  let drawPending: unknown = null;
  function draw(): void {
    if (drawPending === null) {
      drawPending = deps.frameTime(() => {
        drawPending = null;
        drawNow();
      });
    }
  }

  function drawNow(): void {
    if (!geometry || !view || canvas.width === 0 || canvas.height === 0) return;
    const s = crt.get();
    const frame = animated ?? stillFrame(s.crawl);
    level = renderer.render({ ...tubeOptions(s), view, frame }).level;
    show();
  }

  const request = createLatestRequest(deps, SIGNAL_DELAY_MS, () => deps.send("crt_signal", signalArgs(crt.get())), {
    reply({ json, bytes }) {
      const chipChanged = !geometry || geometry.vic !== json.vic;
      try {
        renderer.setSignal(halfWords(bytes), json.samples, json.lines, json);
      } catch (e) {
        error = e instanceof Error ? e.message : String(e);
        return show();
      }
      geometry = json;
      if (chipChanged || !view) fit();
      ms = json.ms;
      level = 0;
      error = null;
      draw();
      animate();
    },
    failure(e) {
      error = e instanceof Error ? e.message : String(e);
      show();
    },
  });

  const wanted = () => store.get().pic !== null;
  if (wanted()) request.schedule();

  function animate(): void {
    const running = crt.get().crawl === "animated" && slow === null;
    if (!running) {
      if (loop !== null) deps.cancelFrame(loop);
      loop = null;
      animated = null;
      return;
    }
    if (loop !== null) return;
    let watch: ReturnType<typeof crawlWatch> | null = null;
    const tick = (t: number) => {
      loop = deps.frameTime(tick);
      if (!geometry || geometry.frames < 2) return;
      const frameMs = 1000 / geometry.frameHz;
      watch ??= crawlWatch(frameMs);
      const took = watch.tick(t);
      if (took !== null) {
        // A page that can't keep up with the crawl slows everything else on it too.
        slow = stillNote(frameMs, took);
        animate();
        draw();
        return;
      }
      const index = Math.floor((t * geometry.frameHz) / 1000) % 2;
      if (index === animated) return;
      animated = index;
      drawNow();
    };
    loop = deps.frameTime(tick);
  }
  animate();

  const stops: (() => void)[] = [];
  stops.push(
    store.subscribe((s, previous) => {
      if (s.pic !== previous.pic && s.pic) request.schedule();
      if (s.view !== "crt") return;
      if (s.fit !== previous.fit || s.zoom !== previous.zoom || s.pan !== previous.pan) {
        if (s.fit) {
          fit();
          draw();
        } else if (s.zoom !== previous.zoom && view && geometry) {
          const height = canvas.getBoundingClientRect().height / s.zoom;
          zoomBy(height / view.h, 0.5, 0.5);
        }
      }
    }),
    crt.subscribe((s, previous) => {
      if (requestKey(s) !== requestKey(previous) && wanted()) request.schedule();
      if (s.crawl !== previous.crawl) {
        slow = null;
        animate();
      }
      if (s.crawl !== previous.crawl || JSON.stringify(tubeOptions(s)) !== JSON.stringify(tubeOptions(previous))) draw();
    }),
  );

  function zoomBy(f: number, fx: number, fy: number): void {
    if (!view || !geometry) return;
    const fitWidth = fitToCanvas(renderer.fitView(crt.get().overscan), geometry.pixelAspect, canvas.width / canvas.height).w;
    view = zoomView(view, fitWidth, f, fx, fy);
    deps.emit("kelvorin-crt-fit", false);
    draw();
  }

  const listen = <K extends keyof HTMLElementEventMap>(name: K, run: (e: HTMLElementEventMap[K]) => void, options?: AddEventListenerOptions) => {
    canvas.addEventListener(name, run, options);
    stops.push(() => canvas.removeEventListener(name, run));
  };
  listen(
    "wheel",
    (e) => {
      e.preventDefault();
      const r = canvas.getBoundingClientRect();
      zoomBy(1.0015 ** e.deltaY, (e.clientX - r.left) / r.width, (e.clientY - r.top) / r.height);
    },
    { passive: false },
  );
  listen("pointerdown", (e) => {
    if (!view || e.button !== 0) return;
    canvas.setPointerCapture(e.pointerId);
    drag = { x: e.clientX, y: e.clientY, view, id: e.pointerId };
    canvas.style.cursor = "grabbing";
  });
  listen("pointermove", (e) => {
    if (!drag || e.pointerId !== drag.id) return;
    const r = canvas.getBoundingClientRect();
    view = panView(drag.view, (e.clientX - drag.x) / r.width, (e.clientY - drag.y) / r.height);
    deps.emit("kelvorin-crt-fit", false);
    draw();
  });
  const release = () => {
    drag = null;
    canvas.style.cursor = "grab";
  };
  listen("pointerup", release);
  listen("pointercancel", release);
  // The renderer makes its images again on a restored context; the picture comes back without a request.
  const restored = () => draw();
  canvas.addEventListener("webglcontextrestored", restored);
  stops.push(() => canvas.removeEventListener("webglcontextrestored", restored));
  listen("dblclick", () => {
    fit();
    draw();
  });
  canvas.style.cursor = "grab";

  const zoomEvent = (e: Event) => zoomBy((e as CustomEvent).detail > 0 ? 0.8 : 1.25, 0.5, 0.5);
  window.addEventListener("kelvorin-crt-zoom", zoomEvent);
  stops.push(() => window.removeEventListener("kelvorin-crt-zoom", zoomEvent));

  const resized = new ResizeObserver(() => {
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.round(wrap.clientWidth * ratio);
    canvas.height = Math.round(wrap.clientHeight * ratio);
    if (geometry) fit();
    draw();
  });
  resized.observe(wrap);
  stops.push(() => resized.disconnect());

  return {
    view: () => view,
    detach() {
      request.cancel();
      if (loop !== null) deps.cancelFrame(loop);
      if (drawPending !== null) deps.cancelFrame(drawPending);
      stops.forEach((stop) => stop());
      renderer.dispose();
      canvas.remove();
      deps.emit("kelvorin-crt-fit", true);
    },
  };
}
