// A scripted command layer and a hand-driven clock for the command-flow tests.

import type { Reply, SendCommand } from "../../../src/client/command";
import { CommandError } from "../../../src/client/command";
import { createInterfaceStore, type FlowDeps } from "../../../src/client/interface_store";
import type { PreviewBitmap, RedrawPlan } from "../../../src/client/source_preview";
import { createTurnChain } from "../../../src/client/turn";
import { initReply, renderJson, renderPlanes, stateReply } from "../../fixtures/records";

export interface Sent {
  name: string;
  args: Record<string, unknown>;
  body: Uint8Array | undefined;
}

type Answer = { json: unknown; bytes?: Uint8Array } | { error: string };
type Handler = (args: Record<string, unknown>, body: Uint8Array | undefined) => Answer;

export class FakeEngine {
  sent: Sent[] = [];
  handlers = new Map<string, Handler>();
  private gates = new Map<string, Promise<void>>();

  constructor() {
    this.on("init", () => ({ json: initReply() }));
    this.on("state", () => ({ json: stateReply() }));
    this.on("render", () => ({ json: renderJson(4, 2), bytes: renderPlanes(4, 2) }));
    this.on("set_settings", (args) => ({ json: stateReply({ settings: args.settings as never }) }));
    this.on("refine", () => ({ json: { refined: true, held: false } }));
    this.on("source_preview", () => ({ json: { w: 2, h: 1, full: [2, 1] }, bytes: new Uint8Array(8) }));
  }

  on(name: string, handler: Handler): void {
    this.handlers.set(name, handler);
  }

  /** Holds every reply of the command until the returned function is called. */
  hold(name: string): () => void {
    let open!: () => void;
    this.gates.set(name, new Promise<void>((resolve) => (open = resolve)));
    return () => {
      this.gates.delete(name);
      open();
    };
  }

  names(name?: string): string[] {
    return this.sent.map((s) => s.name).filter((n) => name === undefined || n === name);
  }

  ofName(name: string): Sent[] {
    return this.sent.filter((s) => s.name === name);
  }

  send: SendCommand = (async (name: string, args?: unknown, body?: Uint8Array): Promise<Reply> => {
    this.sent.push({ name, args: (args ?? {}) as Record<string, unknown>, body });
    const gate = this.gates.get(name);
    if (gate) await gate;
    await Promise.resolve();
    const handler = this.handlers.get(name);
    const answer = handler ? handler((args ?? {}) as Record<string, unknown>, body) : { json: {} };
    if ("error" in answer) throw new CommandError(answer.error);
    return { json: answer.json, bytes: answer.bytes ?? new Uint8Array(0) };
  }) as SendCommand;
}

export class ManualTimers {
  now = 1000;
  private timers: { run: () => void; due: number; id: number }[] = [];
  private next = 1;

  setTimer = (run: () => void, ms: number): unknown => {
    const id = this.next++;
    this.timers.push({ run, due: this.now + ms, id });
    return id;
  };

  clearTimer = (id: unknown): void => {
    this.timers = this.timers.filter((t) => t.id !== id);
  };

  get pending(): number {
    return this.timers.length;
  }

  advance(ms: number): void {
    this.now += ms;
    for (;;) {
      const due = this.timers.filter((t) => t.due <= this.now).sort((a, b) => a.due - b.due)[0];
      if (!due) return;
      this.timers = this.timers.filter((t) => t !== due);
      due.run();
    }
  }
}

export interface FakeBitmap extends PreviewBitmap {
  from: "engine" | "redraw";
  plan?: RedrawPlan;
}

/** Lets every pending promise and reply run. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 20; i++) await new Promise((resolve) => setImmediate(resolve));
}

export function makeFlow(overrides: Partial<FlowDeps> = {}) {
  const engine = new FakeEngine();
  const timers = new ManualTimers();
  let autoRefine = true;
  let changes = 0;
  const redraws: FakeBitmap[] = [];
  const inTurn = createTurnChain();
  const store = createInterfaceStore({
    send: engine.send,
    inTurn,
    now: () => timers.now,
    setTimer: timers.setTimer,
    clearTimer: timers.clearTimer,
    autoRefine: () => autoRefine,
    pictureChanged: () => changes++,
    bitmaps: {
      fromRgba: (w, h) => ({ width: w, height: h, from: "engine" }) as FakeBitmap,
      redraw: (_cached, plan) => {
        const bitmap: FakeBitmap = { width: plan.width, height: plan.height, from: "redraw", plan };
        redraws.push(bitmap);
        return bitmap;
      },
    },
    adaptKeys: (text) => text,
    ...overrides,
  });
  return {
    engine,
    timers,
    store,
    /** The store's own chain, for jobs that stand for other parts of the interface. */
    inTurn,
    redraws,
    changes: () => changes,
    setAutoRefine: (on: boolean) => (autoRefine = on),
  };
}
