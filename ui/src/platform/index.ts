// The page's only road to the shell. Inside the program the shell marks the page by putting its
// bridge object on the global object before any script runs; the operations themselves live in
// the shell's client module, loaded on first use.

/** The interface command a request travels as. */
export type ShellChannel = "call" | "off_thread";

/** What the shell's user script sets on the page's global object. */
export const BRIDGE_NAME = "__KELVORIN_SHELL__";

/** Whether the page runs in the program's web view rather than in an ordinary browser. */
export function inShell(): boolean {
  const bridge = (globalThis as Record<string, unknown>)[BRIDGE_NAME];
  return typeof bridge === "object" && bridge !== null;
}

type Ipc = typeof import("./ipc");
let ipc: Promise<Ipc> | null = null;

function loadIpc(): Promise<Ipc> {
  ipc ??= import("./ipc");
  return ipc;
}

/** Invokes `call` or `off_thread` in the shell; gives the framed reply as the shell sent it. */
export async function invoke(
  channel: ShellChannel,
  headers: Record<string, string>,
  body: Uint8Array,
): Promise<ArrayBuffer> {
  return (await loadIpc()).invoke(channel, headers, body);
}

/** Opens a web address in the user's browser through the shell's opener. */
export async function openUrl(address: string): Promise<void> {
  return (await loadIpc()).openUrl(address);
}

/** Outside the shell: a new tab with no way back to this page. */
export function openTab(address: string): void {
  const open = (globalThis as { open?: (url: string, target: string, features: string) => unknown }).open;
  open?.(address, "_blank", "noopener");
}

/** Tells every window of the program (or, in a browser, every page of this origin) about a change. */
export async function emitEvent(name: string): Promise<void> {
  if (inShell()) {
    await (await loadIpc()).emit(name);
    return;
  }
  const Channel = (globalThis as { BroadcastChannel?: typeof BroadcastChannel }).BroadcastChannel;
  if (!Channel) return;
  const channel = new Channel("kelvorin");
  channel.postMessage({ event: name });
  channel.close();
}
