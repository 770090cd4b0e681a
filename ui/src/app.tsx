// The main window, for now: boots the interface, shows the picture and the status.

import { useEffect, useRef, useState } from "preact/hooks";
import { attachPictureCanvas } from "./canvas/picture_canvas";
import { messageOf } from "./client/command";
import type { InterfaceStore } from "./client/interface_store";
import { useStore } from "./view/use_store";
import { attachToolPointer } from "./tools/canvas_pointer";
import { attachToolKeys } from "./tools/keys";
import { toolContext, toolRouter, toolState } from "./tools/page_tools";
import { ToolBar } from "./view/toolbar";

function watchPointer(store: InterfaceStore): () => void {
  const down = () => store.setPointerDown(true);
  const up = () => store.setPointerDown(false);
  // Capture, so that the flow hears the button before any element can stop the event.
  window.addEventListener("pointerdown", down, true);
  window.addEventListener("pointerup", up, true);
  window.addEventListener("pointercancel", up, true);
  window.addEventListener("blur", up);
  return () => {
    window.removeEventListener("pointerdown", down, true);
    window.removeEventListener("pointerup", up, true);
    window.removeEventListener("pointercancel", up, true);
    window.removeEventListener("blur", up);
  };
}

function StartFailure({ message }: { message: string }) {
  return (
    <div class="empty-state">
      <div class="empty-card">
        <h2>Kelvorin couldn't start</h2>
        <p class="start-error">{message}</p>
        <p class="hint">
          In a browser, start the command layer first (tools/kelvorin-serve), then open this page with
          ?api= and the port it listens on.
        </p>
      </div>
    </div>
  );
}

function PictureCanvas({ store }: { store: InterfaceStore }) {
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => (ref.current ? attachPictureCanvas(ref.current, store) : undefined), [store]);
  useEffect(() => (ref.current ? attachToolPointer(ref.current, store, toolRouter, toolContext) : undefined), [store]);
  return <canvas ref={ref} class="picture" />;
}

function StatusBar({ store }: { store: InterfaceStore }) {
  const message = useStore(store, (s) => s.message);
  const busy = useStore(store, (s) => s.busy);
  const pic = useStore(store, (s) => s.pic);
  const format = useStore(store, (s) => (s.doc ? store.formatInfo(s.doc.settings.format)?.name : undefined));
  return (
    <div class="status-bar" role="status">
      <span class={`status-message ${message?.kind ?? ""}`}>{message?.text ?? ""}</span>
      <span class="status-format">{format ?? ""}</span>
      <span class="status-size">{pic ? `${pic.w} × ${pic.h}` : ""}</span>
      <span class="status-busy">{busy ? "Converting…" : ""}</span>
    </div>
  );
}

export function App({ store }: { store: InterfaceStore }) {
  const [failure, setFailure] = useState<string | null>(null);
  const renderError = useStore(store, (s) => s.renderError);

  useEffect(() => {
    store.boot().catch((error: unknown) => setFailure(messageOf(error)));
    const unwatch = watchPointer(store);
    const unkey = attachToolKeys(store, toolState, toolRouter, toolContext);
    return () => {
      unwatch();
      unkey();
    };
  }, [store]);

  if (failure !== null) return <StartFailure message={failure} />;
  return (
    <div class="app">
      <ToolBar ctx={toolContext} tools={toolState} />
      <div class="canvas-area">
        <PictureCanvas store={store} />
        {renderError !== null && (
          <div class="render-error" role="alert">
            <b>Couldn't convert the picture</b> {renderError} The picture shown is the last one that worked.
          </div>
        )}
      </div>
      <StatusBar store={store} />
    </div>
  );
}
