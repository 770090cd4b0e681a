// The canvas element of the main window, with the page's view options and canvas state.

import { useEffect, useRef } from "preact/hooks";
import type { SendCommand } from "../client/command";
import type { InterfaceStore } from "../client/interface_store";
import { useStore } from "../view/use_store";
import { toolContext, toolRouter } from "../tools/page_tools";
import { canvasState, sketchSettings, viewOptions } from "./page_canvas";
import { attachPictureCanvas } from "./picture_canvas";
import "./canvas.css";

export function PictureCanvas({ store, send }: { store: InterfaceStore; send: SendCommand }) {
  const ref = useRef<HTMLCanvasElement>(null);
  const hidden = useStore(store, (s) => s.view === "crt");
  useEffect(() => {
    if (!ref.current) return undefined;
    const handle = attachPictureCanvas(ref.current, { store, views: viewOptions, state: canvasState, router: toolRouter, ctx: toolContext, send, sketch: sketchSettings });
    Object.assign(globalThis as object, { __kelvorinCanvas: handle });
    return () => handle.detach();
  }, [store, send]);
  return <canvas ref={ref} class="picture" hidden={hidden} />;
}
