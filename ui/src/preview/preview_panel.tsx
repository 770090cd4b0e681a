// The floating Preview over the canvas (F3): the whole picture at whole screen rows per C64 line,
// following every stroke through the canvas's frames, with the navigator over the main view.

import { useEffect, useRef, useState } from "preact/hooks";
import type { CanvasHandle } from "../canvas/picture_canvas";
import type { SendCommand } from "../client/command";
import type { Pic } from "../client/picture";
import { showsWelcome, type InterfaceStore } from "../client/interface_store";
import type { CrtSettings } from "../crt/crt_settings";
import { Icon } from "../view/icons";
import { useStore } from "../view/use_store";
import { FloatingPanel } from "./floating_panel";
import type { FloatingPanels } from "./floating";
import { fitsRoom, type Layout } from "./layout";
import { FRAME_EVENT, type FrameDetail, type PopOut } from "./pop_out";
import { PreviewControls } from "./preview_controls";
import { shapeFactor, type PreviewSettings } from "./preview_settings";
import { PreviewStage } from "./preview_stage";
import { automaticRows, layoutAt, panelRoom, panelShare, panelTube, shownIn, type Sizing } from "./room";
import type { PreviewFrame } from "./stage";
import "./preview.css";

export interface PreviewPanelProps {
  store: InterfaceStore;
  settings: PreviewSettings;
  panels: FloatingPanels;
  crt: CrtSettings;
  send: SendCommand;
  popOut: PopOut;
  /** The main canvas, for the navigator. */
  canvas: { current: CanvasHandle | null };
  /** Opens the own window at a size for the picture. */
  openOwn(): void;
  showCrtPanels(): void;
}

/** The canvas's latest frame, at most one an animation frame; sent on to the own window while it is open. */
function useFrames(store: InterfaceStore, popOut: PopOut, settings: PreviewSettings): PreviewFrame | null {
  const [frame, setFrame] = useState<PreviewFrame | null>(null);
  const pic = useStore(store, (s) => s.pic);
  useEffect(() => setFrame(null), [pic]);
  useEffect(() => {
    let latest: FrameDetail | null = null;
    let pending: number | null = null;
    const heard = (e: Event) => {
      const detail = (e as CustomEvent<FrameDetail | null>).detail;
      if (!detail) {
        latest = null;
        setFrame(null);
        return;
      }
      latest = detail;
      if (settings.get().poppedOut) popOut.frame(detail.canvas);
      pending ??= requestAnimationFrame(() => {
        pending = null;
        if (latest) setFrame({ canvas: latest.canvas, version: latest.version });
      });
    };
    window.addEventListener(FRAME_EVENT, heard);
    return () => {
      window.removeEventListener(FRAME_EVENT, heard);
      if (pending !== null) cancelAnimationFrame(pending);
    };
  }, [popOut, settings]);
  return frame;
}

function useAreaSize(ref: { current: HTMLElement | null }): [number, number] {
  const [size, setSize] = useState<[number, number]>([0, 0]);
  useEffect(() => {
    const area = ref.current?.parentElement;
    if (!area) return undefined;
    const observer = new ResizeObserver(() => setSize([area.clientWidth, area.clientHeight]));
    observer.observe(area);
    return () => observer.disconnect();
  }, [ref.current]);
  return size;
}

export function PreviewPanel(props: PreviewPanelProps) {
  const { store, settings } = props;
  const fields = useStore(settings, (s) => s);
  const pic = useStore(store, (s) => s.pic);
  const welcome = useStore(store, showsWelcome);
  const frame = useFrames(store, props.popOut, settings);
  const anchor = useRef<HTMLSpanElement>(null);
  const [areaW, areaH] = useAreaSize(anchor);
  const doc = useStore(store, (s) => s.doc);
  if (!fields.open || !pic || welcome) return <span ref={anchor} hidden />;
  const ratio = window.devicePixelRatio || 1;
  const sizing: Sizing = { pic, shape: shapeFactor(fields.shape, doc?.settings.frame.aspect), border: fields.border, ratio, mode: fields.mode, chip: props.crt.get().vic };
  const room = panelRoom(areaW, areaH, fields.y);
  const shown = shownIn(sizing, room, fields.scale, () => automaticRows(sizing, room, areaW, areaH), () => panelTube(sizing, room, areaW, areaH));
  const one = layoutAt(sizing, 1);
  const crowded = areaW > 0 && panelShare({ w: one.cssW, h: one.cssH }, areaW, areaH) > 0.4;
  const title = (
    <>
      <span class="float-name">Preview</span>
      <button type="button" class="float-btn" title="Open in its own window, e.g. on another screen (Shift+F3)" onClick={props.openOwn}>
        <Icon name="popOut" size={14} />
      </button>
      <button type="button" class="float-btn" title="Close (F3)" onClick={() => settings.set({ open: false })}>
        ×
      </button>
    </>
  );
  return (
    <>
      <span ref={anchor} hidden />
      <FloatingPanel
        id="preview"
        panels={props.panels}
        anchor="right"
        className="preview-panel"
        label="Preview"
        x={fields.x}
        y={fields.y}
        place={(x, y) => settings.set({ x, y })}
        title={title}
      >
        {crowded && (
          <div class="hint preview-note">
            At this window size the preview hides much of the picture.{" "}
            <button type="button" class="btn small" onClick={props.openOwn}>
              Open it in its own window
            </button>
          </div>
        )}
        <PreviewControls
          settings={settings}
          fields={fields}
          scaleKey="scale"
          rows={shown.rows}
          fits={(rows) => fitsRoom(layoutAt(sizing, rows), room)}
          ratio={ratio}
          ownWindow={false}
          showCrtPanels={props.showCrtPanels}
        />
        <div class="preview-stage">
          <PreviewStage pic={pic} frame={frame} look={fields} layout={shown.layout} tube={shown.tube} ratio={ratio} crt={props.crt} send={props.send} />
          {fields.mode !== "crt" && <Navigator store={store} canvas={props.canvas} pic={pic} layout={shown.layout} />}
        </div>
      </FloatingPanel>
    </>
  );
}

/** The part of the picture the main view shows, over the stage; a press there moves the main view. */
function Navigator({ store, canvas, pic, layout: l }: { store: InterfaceStore; canvas: PreviewPanelProps["canvas"]; pic: Pic; layout: Layout }) {
  const view = useStore(store, (s) => s.view);
  useStore(store, (s) => [s.zoom, s.pan, s.fit]);
  const geometry = canvas.current?.geometry();
  if ((view !== "result" && view !== "compare") || !geometry) return null;
  const g = geometry.css;
  const element = document.querySelector<HTMLCanvasElement>("canvas.picture");
  const [cw, ch] = [element?.clientWidth ?? 0, element?.clientHeight ?? 0];
  // The picture's pixels the main canvas shows.
  const x0 = Math.max(0, -g.ox / g.sw);
  const y0 = Math.max(0, -g.oy / g.sh);
  const x1 = Math.min(pic.w, (cw - g.ox) / g.sw);
  const y1 = Math.min(pic.h, (ch - g.oy) / g.sh);
  const whole = x0 <= 0.01 && y0 <= 0.01 && x1 >= pic.w - 0.01 && y1 >= pic.h - 0.01;
  const sx = (l.cssW / l.sw) * pic.px[0];
  const sy = (l.cssH / l.sh) * pic.px[1];
  const ox = (l.offX / l.sw) * l.cssW;
  const oy = (l.offY / l.sh) * l.cssH;
  const move = (e: PointerEvent) => {
    const r = (e.currentTarget as HTMLElement).getBoundingClientRect();
    const px = (e.clientX - r.left - ox) / sx;
    const py = (e.clientY - r.top - oy) / sy;
    // The picture point under the pointer comes to the main canvas's centre.
    store.set({ fit: false, pan: [(pic.w / 2 - px) * g.sw, (pic.h / 2 - py) * g.sh] });
  };
  return (
    <div
      class={`preview-nav${whole ? "" : " active"}`}
      title={whole ? undefined : "The main view: drag here to move it"}
      style={{ width: `${l.cssW}px`, height: `${l.cssH}px` }}
      onPointerDown={(e) => {
        if (whole) return;
        (e.currentTarget as HTMLElement).setPointerCapture(e.pointerId);
        move(e);
      }}
      onPointerMove={(e) => e.buttons & 1 && !whole && move(e)}
    >
      {!whole && (
        <div
          class="preview-nav-rect"
          style={{
            left: `${ox + x0 * sx}px`,
            top: `${oy + y0 * sy}px`,
            width: `${Math.max(2, (x1 - x0) * sx)}px`,
            height: `${Math.max(2, (y1 - y0) * sy)}px`,
          }}
        />
      )}
    </div>
  );
}
