// The CRT view in the canvas area, while the store's view is "crt": the tube's canvas in its
// wrapper, the info line under it, and a card for a failure.

import { useEffect, useRef, useState } from "preact/hooks";
import type { SendCommand } from "../client/command";
import type { InterfaceStore } from "../client/interface_store";
import { useStore } from "../view/use_store";
import type { CrtSettings } from "./crt_settings";
import { attachCrtView, type CrtViewHandle } from "./crt_view";
import "./crt.css";

export interface CrtViewProps {
  store: InterfaceStore;
  crt: CrtSettings;
  send: SendCommand;
  /** Holds the open view, for inspection. */
  handle?: { current: CrtViewHandle | null };
}

function Card({ text }: { text: string }) {
  return (
    <div class="empty-state crt-card">
      <div class="empty-card">
        <h2>CRT view</h2>
        <p>{text}</p>
      </div>
    </div>
  );
}

function CrtViewOpen({ store, crt, send, handle }: CrtViewProps) {
  const wrap = useRef<HTMLDivElement>(null);
  const [startFailure, setStartFailure] = useState<string | null>(null);
  const [shown, setShown] = useState<{ info: string | null; error: string | null }>({ info: null, error: null });
  useEffect(() => {
    if (!wrap.current) return undefined;
    try {
      const view = attachCrtView(wrap.current, {
        store,
        crt,
        send,
        setTimer: (run, ms) => setTimeout(run, ms),
        clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
        frameTime: (run) => requestAnimationFrame(run),
        cancelFrame: (id) => cancelAnimationFrame(id as number),
        emit: (name, detail) => window.dispatchEvent(new CustomEvent(name, { detail })),
        show: (info, error) => setShown({ info, error }),
      });
      if (handle) handle.current = view;
      return () => {
        view.detach();
        if (handle?.current === view) handle.current = null;
      };
    } catch (error) {
      setStartFailure(`The CRT view needs WebGL2: ${error instanceof Error ? error.message : String(error)}`);
      return undefined;
    }
  }, [store, crt, send, handle]);
  const failure = startFailure ?? shown.error;
  return (
    <div class="crt-view">
      <div class="canvas-wrap" ref={wrap} />
      {shown.info !== null && <div class="crt-info">{shown.info}</div>}
      {failure !== null && <Card text={failure} />}
    </div>
  );
}

export function CrtView(props: CrtViewProps) {
  const open = useStore(props.store, (s) => s.view === "crt" && s.pic !== null);
  return open ? <CrtViewOpen {...props} /> : null;
}
