import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  allWindows,
  createPreviewWindow,
  currentWindow,
  emitEvent,
  emitTo,
  installDragRegions,
  listen,
  onCloseRequested,
  onFileDrop,
  openDialog,
  saveDialog,
  windowLabel,
  windowOf,
  type FileDrop,
} from "../../../src/platform";
import { SHELL_EVENT } from "../../../src/platform/ipc";

type Call = { url: string; init: RequestInit };

let calls: Call[];
let answer: (call: Call) => Response;
let host: EventTarget;

function shellCalls(): { op: string; args: Record<string, unknown> }[] {
  return calls.filter((c) => c.url === "/ipc/shell").map((c) => JSON.parse(String(c.init.body)));
}

function shellEvent(event: string, payload: unknown = null, source = "main"): void {
  host.dispatchEvent(new CustomEvent(SHELL_EVENT, { detail: { event, payload, source } }));
}

beforeEach(() => {
  calls = [];
  answer = () => new Response("null", { status: 200 });
  (globalThis as Record<string, unknown>).__KELVORIN_SHELL__ = { label: "main" };
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit) => {
      const call = { url, init };
      calls.push(call);
      return answer(call);
    }),
  );
  host = new EventTarget();
  vi.stubGlobal("addEventListener", host.addEventListener.bind(host));
  vi.stubGlobal("removeEventListener", host.removeEventListener.bind(host));
});

afterEach(() => {
  vi.unstubAllGlobals();
  delete (globalThis as Record<string, unknown>).__KELVORIN_SHELL__;
});

describe("the shell's operations", () => {
  it("knows its window's label from the bridge object, and none outside the shell", () => {
    expect(windowLabel()).toBe("main");
    delete (globalThis as Record<string, unknown>).__KELVORIN_SHELL__;
    expect(windowLabel()).toBe("");
  });

  it("posts each window operation with the window's label", async () => {
    const me = currentWindow();
    await me.setTitle("29");
    await me.minimize();
    await me.toggleMaximize();
    await me.setAlwaysOnTop(true);
    await windowOf("preview").close();
    await windowOf("preview").destroy();
    expect(shellCalls()).toEqual([
      { op: "window|set_title", args: { title: "29", label: "main" } },
      { op: "window|minimize", args: { label: "main" } },
      { op: "window|toggle_maximize", args: { label: "main" } },
      { op: "window|set_always_on_top", args: { on: true, label: "main" } },
      { op: "window|close", args: { label: "preview" } },
      { op: "window|destroy", args: { label: "preview" } },
    ]);
    expect(calls.every((c) => c.init.method === "POST")).toBe(true);
  });

  it("gives the shell's JSON answers", async () => {
    answer = ({ init }) => {
      const { op } = JSON.parse(String(init.body));
      const replies: Record<string, unknown> = {
        "window|is_maximized": true,
        "window|is_decorated": false,
        "window|get_all_windows": ["main", "preview"],
      };
      return new Response(JSON.stringify(replies[op] ?? null));
    };
    expect(await currentWindow().isMaximized()).toBe(true);
    expect(await currentWindow().isDecorated()).toBe(false);
    expect(await allWindows()).toEqual(["main", "preview"]);
  });

  it("fails with the shell's own sentence when it refuses", async () => {
    answer = () => new Response('The shell doesn\'t let the window "main" use window|set_size.', { status: 403 });
    await expect(currentWindow().setTitle("x")).rejects.toThrow('The shell doesn\'t let the window "main" use');
    answer = () => new Response("", { status: 500 });
    await expect(currentWindow().minimize()).rejects.toThrow("The shell refused window|minimize (status 500).");
  });

  it("asks for the native dialogs with their options", async () => {
    answer = ({ init }) =>
      new Response(JSON.parse(String(init.body)).op === "dialog|open" ? '["/a.png","/b.png"]' : '"/out.kelvorin"');
    const filters = [{ name: "Pictures", extensions: ["png", "jpg"] }];
    expect(await openDialog({ title: "Open", filters, multiple: true, defaultPath: "/home" })).toEqual([
      "/a.png",
      "/b.png",
    ]);
    expect(await saveDialog({ defaultPath: "/x/out.kelvorin" })).toBe("/out.kelvorin");
    expect(shellCalls()).toEqual([
      {
        op: "dialog|open",
        args: { title: "Open", filters, multiple: true, directory: false, default_path: "/home" },
      },
      { op: "dialog|save", args: { filters: [], default_path: "/x/out.kelvorin" } },
    ]);
  });

  it("creates the preview window on the preview page with the native frame's title", async () => {
    const preview = await createPreviewWindow({ width: 700, height: 500, x: 10, y: 20 });
    expect(preview.label).toBe("preview");
    expect(shellCalls()).toEqual([
      {
        op: "webview|create_webview_window",
        args: {
          label: "preview",
          url: "index.html?preview=1",
          title: "Kelvorin preview",
          width: 700,
          height: 500,
          x: 10,
          y: 20,
          resizable: true,
          always_on_top: false,
        },
      },
    ]);
  });
});

describe("events between windows", () => {
  it("emits to every window with the payload as the body, and to one window by label", async () => {
    await emitEvent("kelvorin-changed");
    await emitEvent("kelvorin-frame", { png: "data:image/png;base64,AA" });
    await emitTo("main", "kelvorin-preview-key", { key: "z" });
    expect(calls[0]).toEqual({ url: "/ipc/emit", init: { method: "POST", headers: { "x-event": "kelvorin-changed" } } });
    expect(calls[1]?.init.body).toBe('{"png":"data:image/png;base64,AA"}');
    expect(shellCalls()).toEqual([
      { op: "event|emit_to", args: { target: "main", event: "kelvorin-preview-key", payload: { key: "z" } } },
    ]);
  });

  it("hears only its own event name, with payload and source, until stopped", async () => {
    const heard: unknown[] = [];
    const stop = await listen<{ n: number }>("kelvorin-changed", (e) => heard.push([e.payload, e.source]));
    shellEvent("kelvorin-changed", { n: 1 }, "preview");
    shellEvent("kelvorin-frame", { n: 2 });
    await stop();
    shellEvent("kelvorin-changed", { n: 3 });
    expect(heard).toEqual([[{ n: 1 }, "preview"]]);
    expect(shellCalls()).toEqual([]);
  });

  it("tells the shell once that the page decides about closing, and when it no longer does", async () => {
    let asked = 0;
    const first = await onCloseRequested(() => ++asked);
    const second = await onCloseRequested(() => ++asked);
    shellEvent("close-requested");
    expect(asked).toBe(2);
    await first();
    await first();
    expect(shellCalls()).toEqual([{ op: "event|listen", args: { event: "close-requested" } }]);
    await second();
    expect(shellCalls()).toEqual([
      { op: "event|listen", args: { event: "close-requested" } },
      { op: "event|unlisten", args: { event: "close-requested" } },
    ]);
  });

  it("reports file drops with all their paths", async () => {
    const drops: FileDrop[] = [];
    const stop = await onFileDrop((d) => drops.push(d));
    shellEvent("drag-enter", { position: { x: 1, y: 2 } });
    shellEvent("drag-over", { position: { x: 3, y: 4 } });
    shellEvent("drag-leave");
    shellEvent("drag-drop", { paths: ["/p/a.png", "/p/b c.kelvorin"], position: { x: 5, y: 6 } });
    await stop();
    shellEvent("drag-drop", { paths: ["/late.png"], position: { x: 0, y: 0 } });
    expect(drops).toEqual([
      { type: "enter", position: { x: 1, y: 2 } },
      { type: "over", position: { x: 3, y: 4 } },
      { type: "leave" },
      { type: "drop", paths: ["/p/a.png", "/p/b c.kelvorin"], position: { x: 5, y: 6 } },
    ]);
  });
});

describe("drag regions", () => {
  type Down = { button: number; detail: number; target: unknown };
  function wired(): (event: Down) => void {
    let listener: ((event: Down) => void) | undefined;
    installDragRegions({ addEventListener: (_type, l) => (listener = l) });
    return (event) => listener?.(event);
  }
  const inRegion = { closest: (selector: string) => (selector === "[data-kelvorin-drag-region]" ? {} : null) };
  const outside = { closest: () => null };

  it("drags the window from a region, toggles maximised on a double press, ignores the rest", async () => {
    const press = wired();
    press({ button: 0, detail: 1, target: inRegion });
    press({ button: 0, detail: 2, target: inRegion });
    press({ button: 2, detail: 1, target: inRegion });
    press({ button: 0, detail: 1, target: outside });
    press({ button: 0, detail: 1, target: null });
    await new Promise((r) => setTimeout(r, 0));
    expect(shellCalls().map((c) => c.op)).toEqual(["window|start_dragging", "window|internal_toggle_maximize"]);
  });
});
