// The preview in its own window ("index.html?preview=1"): the picture asked of the engine at start
// and after every change the main window reports, the frames it sends while a stroke is drawn, and
// Undo and Redo passed back to the main window.

import { useEffect, useRef, useState } from "preact/hooks";
import type { SendCommand } from "../client/command";
import { decodeRender, type Pic } from "../client/picture";
import type { CrtSettings } from "../crt/crt_settings";
import { focusKind, keyText, webViewMustNotAct } from "../keys/key_text";
import { currentWindow, inShell } from "../platform";
import { useStore } from "../view/use_store";
import { fitsRoom, tubeFit } from "./layout";
import { onMainNews, popOutKey, sendPreviewKey } from "./pop_out";
import { PreviewControls } from "./preview_controls";
import { shapeFactor, type PreviewSettings } from "./preview_settings";
import { PreviewStage } from "./preview_stage";
import { layoutAt, shownIn, type Sizing } from "./room";
import type { PreviewFrame } from "./stage";
import "./preview.css";

export function isPreviewWindow(search: string): boolean {
  return new URLSearchParams(search).get("preview") === "1";
}

function typing(target: EventTarget | null): boolean {
  return target instanceof HTMLTextAreaElement || (target instanceof HTMLInputElement && !["checkbox", "radio", "range", "button"].includes(target.type));
}

export function PreviewApp({ send, settings, crt }: { send: SendCommand; settings: PreviewSettings; crt: CrtSettings }) {
  const fields = useStore(settings, (s) => s);
  const [pic, setPic] = useState<Pic | null>(null);
  const [aspect, setAspect] = useState<string | undefined>(undefined);
  const [frame, setFrame] = useState<PreviewFrame | null>(null);
  const [onTop, setOnTop] = useState(false);
  const body = useRef<HTMLDivElement>(null);
  const [room, setRoom] = useState({ w: 0, h: 0 });

  useEffect(() => {
    let version = 0;
    let generation = 0;
    const load = (keepFrame: boolean) => {
      const mine = ++generation;
      Promise.all([send("render", { sketch: false }), send("state")]).then(
        ([render, state]) => {
          if (mine !== generation) return;
          setPic(decodeRender(render.json, render.bytes, 0));
          setAspect(state.json.settings.frame.aspect);
          if (!keepFrame) setFrame(null);
        },
        // A failure leaves the last image.
        () => undefined,
      );
    };
    load(false);
    const stopNews = onMainNews(
      () => load(false),
      (url) => {
        const image = new Image();
        image.onload = () => {
          const canvas = document.createElement("canvas");
          canvas.width = image.naturalWidth;
          canvas.height = image.naturalHeight;
          canvas.getContext("2d")!.drawImage(image, 0, 0);
          setFrame({ canvas, version: ++version });
        };
        image.src = url;
      },
    );
    const focused = () => load(true);
    const hidden = () => settings.set({ poppedOut: false });
    const keys = (e: KeyboardEvent) => {
      const active = document.activeElement as HTMLElement | null;
      // The web view must not reload, print or search here either.
      if (inShell() && webViewMustNotAct(keyText(e), active && active !== document.body ? focusKind(active) : null)) e.preventDefault();
      const plain = !e.ctrlKey && !e.metaKey && !e.altKey && !e.shiftKey;
      if (plain && (e.key === "Escape" || e.key === "F3")) {
        e.preventDefault();
        if (inShell()) void currentWindow().close().catch(() => undefined);
        else window.close();
        return;
      }
      if (typing(e.target)) return;
      const key = popOutKey(e);
      if (key) {
        e.preventDefault();
        sendPreviewKey(key);
      }
    };
    window.addEventListener("focus", focused);
    window.addEventListener("pagehide", hidden);
    window.addEventListener("keydown", keys);
    return () => {
      stopNews();
      window.removeEventListener("focus", focused);
      window.removeEventListener("pagehide", hidden);
      window.removeEventListener("keydown", keys);
    };
  }, [send, settings]);

  useEffect(() => {
    const el = body.current;
    if (!el) return undefined;
    const observer = new ResizeObserver(() => setRoom({ w: el.clientWidth - 16, h: el.clientHeight - 16 }));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  const ratio = window.devicePixelRatio || 1;
  const sizing: Sizing | null = pic ? { pic, shape: shapeFactor(fields.shape, aspect), border: fields.border, ratio, mode: fields.mode, chip: crt.get().vic } : null;
  const shown = sizing ? shownIn(sizing, room, fields.winScale, () => largestOf(sizing, room), () => tubeFit(room)) : null;
  return (
    <div class="preview-app">
      <div class="preview-app-bar">
        {sizing && shown && (
          <PreviewControls
            settings={settings}
            fields={fields}
            scaleKey="winScale"
            rows={shown.rows}
            fits={(rows) => fitsRoom(layoutAt(sizing, rows), room)}
            ratio={ratio}
            ownWindow={true}
          />
        )}
        {inShell() && (
          <label class="check" title="Keep this window above the others">
            <input
              type="checkbox"
              checked={onTop}
              onChange={(e) => {
                const on = (e.target as HTMLInputElement).checked;
                setOnTop(on);
                void currentWindow().setAlwaysOnTop(on).catch(() => undefined);
              }}
            />
            On top
          </label>
        )}
      </div>
      <div class="preview-app-body" ref={body}>
        {pic && shown ? (
          <PreviewStage pic={pic} frame={frame} look={fields} layout={shown.layout} tube={shown.tube} ratio={ratio} crt={crt} send={send} />
        ) : (
          <div class="hint">Waiting for the picture…</div>
        )}
      </div>
    </div>
  );
}

/** The own window's Fit: the largest of 16 down to 1 rows that fits. */
function largestOf(s: Sizing, room: { w: number; h: number }): number {
  for (let r = 16; r > 1; r--) if (fitsRoom(layoutAt(s, r), room)) return r;
  return 1;
}
