import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SHELL_EVENT } from "../../../src/platform/ipc";
import { bridgeShellOps as ops } from "../../../src/platform/bridge_shell_ops";

type Call = { op: string; args: Record<string, unknown> };

let calls: Call[];
let answer: (call: Call) => unknown;
let host: EventTarget;

function shellEvent(event: string, payload: unknown = null): void {
  host.dispatchEvent(new CustomEvent(SHELL_EVENT, { detail: { event, payload, source: "main" } }));
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  calls = [];
  answer = () => null;
  (globalThis as Record<string, unknown>).__KELVORIN_SHELL__ = { label: "main" };
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit) => {
      if (url !== "/ipc/shell") return new Response("null", { status: 200 });
      const call = JSON.parse(String(init.body)) as Call;
      calls.push(call);
      const reply = answer(call);
      if (reply instanceof Response) return reply;
      return new Response(JSON.stringify(reply), { status: 200 });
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

describe("the main window's shell operations through the bridge", () => {
  it("acts on the page's own window", async () => {
    expect(ops.inShell).toBe(true);
    await ops.setTitle("kitten.png - Kelvorin");
    await ops.minimize();
    await ops.toggleMaximize();
    await ops.startDrag();
    await ops.requestClose();
    await ops.destroy();
    expect(calls).toEqual([
      { op: "window|set_title", args: { title: "kitten.png - Kelvorin", label: "main" } },
      { op: "window|minimize", args: { label: "main" } },
      { op: "window|toggle_maximize", args: { label: "main" } },
      { op: "window|start_dragging", args: { label: "main" } },
      { op: "window|close", args: { label: "main" } },
      { op: "window|destroy", args: { label: "main" } },
    ]);
  });

  it("closes the preview for good when it is open, and asks for nothing when it is not", async () => {
    answer = ({ op }) => (op === "window|get_all_windows" ? ["main", "preview"] : null);
    await ops.closePreview();
    expect(calls.map((c) => c.op)).toEqual(["window|get_all_windows", "window|destroy"]);
    expect(calls[1]?.args).toEqual({ label: "preview" });

    calls = [];
    answer = ({ op }) => (op === "window|get_all_windows" ? ["main"] : null);
    await ops.closePreview();
    expect(calls.map((c) => c.op)).toEqual(["window|get_all_windows"]);
  });

  it("gives the dialog's one path, null when cancelled, and passes the shell's refusal on", async () => {
    const filters = [{ name: "Pictures", extensions: ["png", "jpg"] }];
    answer = () => "/home/me/kitten.png";
    await expect(ops.pickFile("Open a picture", filters)).resolves.toBe("/home/me/kitten.png");
    expect(calls[0]).toEqual({
      op: "dialog|open",
      args: { title: "Open a picture", filters, multiple: false, directory: false },
    });
    answer = () => null;
    await expect(ops.pickFile("Open a picture", [])).resolves.toBeNull();
    answer = () => new Response("No dialogs here.", { status: 403 });
    await expect(ops.pickFile("Open a picture", [])).rejects.toThrow("No dialogs here.");
  });

  it("holds the close while the handler decides, and closes only when it says yes", async () => {
    let decide: (close: boolean) => void = () => undefined;
    const handler = vi.fn(() => new Promise<boolean>((resolve) => (decide = resolve)));
    const stop = ops.onCloseRequested(handler);
    await settle();
    expect(calls).toEqual([{ op: "event|listen", args: { event: "close-requested" } }]);

    shellEvent("close-requested");
    shellEvent("close-requested"); // a second click while the question is open
    expect(handler).toHaveBeenCalledTimes(1);
    decide(false);
    await settle();
    expect(calls.map((c) => c.op)).toEqual(["event|listen"]);

    shellEvent("close-requested");
    expect(handler).toHaveBeenCalledTimes(2);
    decide(true);
    await settle();
    expect(calls.slice(1)).toEqual([{ op: "window|destroy", args: { label: "main" } }]);

    stop();
    await settle();
    expect(calls.at(-1)).toEqual({ op: "event|unlisten", args: { event: "close-requested" } });
    shellEvent("close-requested");
    expect(handler).toHaveBeenCalledTimes(2);
  });

  it("keeps the window open when the handler fails", async () => {
    const stop = ops.onCloseRequested(async () => {
      throw new Error("The save broke.");
    });
    await settle();
    shellEvent("close-requested");
    await settle();
    expect(calls.map((c) => c.op)).toEqual(["event|listen"]);
    stop();
    await settle();
  });

  it("stops listening even when stopped before the listening is in place", async () => {
    const handler = vi.fn(async () => true);
    const stop = ops.onCloseRequested(handler);
    stop();
    await settle();
    expect(calls.map((c) => c.op)).toEqual(["event|listen", "event|unlisten"]);
    shellEvent("close-requested");
    expect(handler).not.toHaveBeenCalled();
  });

  it("turns the file drops into the window's drags, with paths only on a drop", async () => {
    const seen: [string, string[]][] = [];
    const stop = ops.onFileDrag((kind, paths) => seen.push([kind, paths]));
    await settle();
    shellEvent("drag-enter", { position: { x: 1, y: 2 } });
    shellEvent("drag-over", { position: { x: 3, y: 4 } });
    shellEvent("drag-leave");
    shellEvent("drag-drop", { paths: ["/p/a.png", "/p/b c.kelvorin"], position: { x: 5, y: 6 } });
    stop();
    await settle();
    shellEvent("drag-drop", { paths: ["/late.png"], position: { x: 0, y: 0 } });
    expect(seen).toEqual([
      ["enter", []],
      ["over", []],
      ["leave", []],
      ["drop", ["/p/a.png", "/p/b c.kelvorin"]],
    ]);
  });

  it("hears the window's focus come and go until stopped, without asking the shell", () => {
    const handler = vi.fn();
    const stop = ops.onFocusChanged(handler);
    host.dispatchEvent(new Event("blur"));
    host.dispatchEvent(new Event("focus"));
    stop();
    host.dispatchEvent(new Event("blur"));
    expect(handler.mock.calls).toEqual([[false], [true]]);
    expect(calls).toEqual([]);
  });
});
