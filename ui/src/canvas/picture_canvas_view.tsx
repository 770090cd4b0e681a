// The canvas element of the main window, attached to the picture canvas with what it draws from.

import { useEffect, useRef } from "preact/hooks";
import type { InterfaceStore } from "../client/interface_store";
import { useStore } from "../view/use_store";
import { attachPictureCanvas, type CanvasHandle, type CanvasParts } from "./picture_canvas";
import "./canvas.css";

export interface PictureCanvasProps extends CanvasParts {
  store: InterfaceStore;
  /** Holds the attached canvas, for inspection. */
  handle?: { current: CanvasHandle | null };
}

export function PictureCanvas(props: PictureCanvasProps) {
  const ref = useRef<HTMLCanvasElement>(null);
  const hidden = useStore(props.store, (s) => s.view === "crt");
  const { store, views, state, router, ctx, send, inTurn, sketch, guides, checks, crt, handle } = props;
  useEffect(() => {
    if (!ref.current) return undefined;
    const attached = attachPictureCanvas(ref.current, { store, views, state, router, ctx, send, inTurn, sketch, guides, checks, crt });
    if (handle) handle.current = attached;
    return () => {
      attached.detach();
      if (handle?.current === attached) handle.current = null;
    };
  }, [store, views, state, router, ctx, send, inTurn, sketch, guides, checks, crt, handle]);
  return <canvas ref={ref} class="picture" hidden={hidden} />;
}
