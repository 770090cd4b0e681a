// The preview's stage: the screen image sharp, on a modern flat screen, or on the television of
// the CRT view's settings (asked of the engine 120 ms after the picture, size or settings settle).

import { useEffect, useRef } from "preact/hooks";
import type { SendCommand } from "../client/command";
import type { Pic } from "../client/picture";
import { requestKey, signalArgs, tubeOptions, type CrtSettings } from "../crt/crt_settings";
import { halfWords, stillFrame } from "../crt/crt_view";
import { createLatestRequest } from "../crt/latest_request";
import { CrtRenderer } from "../crt/renderer";
import { useStore } from "../view/use_store";
import type { Layout, Room } from "./layout";
import type { PreviewFields } from "./preview_settings";
import { displayPixels, drawScreenImage, type PreviewFrame } from "./stage";

export const TUBE_DELAY_MS = 120;

export interface StageProps {
  pic: Pic;
  frame: PreviewFrame | null;
  look: Pick<PreviewFields, "mode" | "border" | "scan" | "soft">;
  layout: Layout;
  tube: Room | null;
  ratio: number;
  crt: CrtSettings;
  send: SendCommand;
}

function FlatStage({ pic, frame, look, layout: l, crt }: StageProps) {
  const ref = useRef<HTMLCanvasElement>(null);
  // A border of its own for a format without one, and the chip's video standard.
  const set = useStore(crt, (s) => `${s.vic}|${s.border}`);
  useEffect(() => {
    const canvas = ref.current;
    if (!canvas) return;
    canvas.width = l.backW;
    canvas.height = l.backH;
    const screen = document.createElement("canvas");
    screen.width = l.sw;
    screen.height = l.sh;
    const sg = screen.getContext("2d")!;
    drawScreenImage(sg, pic, l, look.border, crt.get(), frame);
    const g = canvas.getContext("2d")!;
    if (look.mode === "display") {
      const image = new ImageData(l.backW, l.backH);
      displayPixels(sg.getImageData(0, 0, l.sw, l.sh).data, l.sw, l.sh, l.backW, l.rows, look.scan, look.soft, image.data);
      g.putImageData(image, 0, 0);
    } else {
      g.imageSmoothingEnabled = false;
      g.drawImage(screen, 0, 0, l.backW, l.backH);
    }
  }, [pic, frame, look.mode, look.border, look.scan, look.soft, l.backW, l.backH, l.sw, l.sh, l.rows, crt, set]);
  return <canvas ref={ref} class="preview-canvas" style={{ width: `${l.cssW}px`, height: `${l.cssH}px` }} />;
}

function TubeStage({ pic, tube, ratio, crt, send }: StageProps & { tube: Room }) {
  const ref = useRef<HTMLCanvasElement>(null);
  const w = Math.round(tube.w);
  const h = Math.round(tube.h);
  const renderer = useRef<{ r: CrtRenderer; held: boolean; schedule(): void } | null>(null);

  useEffect(() => {
    const canvas = ref.current;
    if (!canvas) return undefined;
    let r: CrtRenderer;
    try {
      r = new CrtRenderer(canvas);
    } catch {
      return undefined;
    }
    const draw = () => {
      if (!state.held) return;
      const s = crt.get();
      r.render({ ...tubeOptions(s), frame: stillFrame(s.crawl) });
    };
    const request = createLatestRequest(
      { setTimer: (run, ms) => setTimeout(run, ms), clearTimer: (t) => clearTimeout(t as ReturnType<typeof setTimeout>) },
      TUBE_DELAY_MS,
      () => send("crt_signal", signalArgs(crt.get())),
      {
        reply({ json, bytes }) {
          try {
            r.setSignal(halfWords(bytes), json.samples, json.lines, json);
          } catch {
            return;
          }
          state.held = true;
          draw();
        },
        // A failure leaves the last picture.
        failure: () => undefined,
      },
    );
    const state = { r, held: false, schedule: () => request.schedule() };
    renderer.current = state;
    const stop = crt.subscribe((s, previous) => (requestKey(s) !== requestKey(previous) ? request.schedule() : draw()));
    canvas.addEventListener("webglcontextrestored", draw);
    return () => {
      stop();
      canvas.removeEventListener("webglcontextrestored", draw);
      request.cancel();
      r.dispose();
      renderer.current = null;
    };
  }, [crt, send]);

  useEffect(() => {
    const canvas = ref.current;
    if (!canvas) return;
    canvas.width = Math.round(w * ratio);
    canvas.height = Math.round(h * ratio);
    renderer.current?.schedule();
  }, [pic, w, h, ratio]);

  return <canvas ref={ref} class="preview-canvas tube" style={{ width: `${w}px`, height: `${h}px` }} />;
}

export function PreviewStage(props: StageProps) {
  if (props.look.mode === "crt" && props.tube) return <TubeStage {...props} tube={props.tube} />;
  return <FlatStage {...props} />;
}
