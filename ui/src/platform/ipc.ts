// The shell's client module. Every request is a same-origin POST under "/ipc/" on the page's own
// origin (so the page's `connect-src 'self'` covers it); the shell tells the calling window by the
// web view the request comes from, never by anything the page sends.
//
//   POST /ipc/call, /ipc/off_thread   headers x-cmd, x-args; raw body   -> the framed reply bytes
//   POST /ipc/open_url                body: the address                 -> null
//   POST /ipc/emit                    header x-event; body: payload JSON -> null (to every window)
//   POST /ipc/shell                   body: {"op": "group|command", "args": {...}} -> JSON
//
// A non-2xx answer is a refusal; its text is the shell's sentence. Operations of /ipc/shell, each
// granted only to the windows "main" and "preview":
//   dialog|open {title, filters: [{name, extensions}], multiple, directory, default_path}
//       -> null when cancelled, else a path (or a list of paths with `multiple`)
//   dialog|save {title, filters, default_path} -> null or the path
//   event|emit {event, payload}; event|emit_to {target, event, payload}
//   event|listen {event}, event|unlisten {event}: the shell leaves "close-requested" to a listening page
//   window|minimize, toggle_maximize, internal_toggle_maximize, close, destroy, start_dragging,
//          set_focus, set_title {title}, set_always_on_top {on}, is_decorated, is_maximized,
//          current_monitor, get_all_windows; each acts on the caller, or on the window {label} names
//   webview|create_webview_window {label, url, title, width, height, x, y, resizable, always_on_top}
//
// The shell hands events to the page as the DOM event "kelvorin-shell-event" on the global object,
// with the detail {event, payload, source}: the page's own events, "close-requested", "resized",
// and the file drops "drag-enter", "drag-over", "drag-drop" ({paths, position}) and "drag-leave".

import type { ShellChannel } from "./channel";

async function refusal(response: Response, what: string): Promise<Error> {
  const text = (await response.text().catch(() => "")).trim();
  return new Error(text || `The shell refused ${what} (status ${response.status}).`);
}

export async function invoke(
  channel: ShellChannel,
  headers: Record<string, string>,
  body: Uint8Array,
): Promise<ArrayBuffer> {
  const response = await fetch(`/ipc/${channel}`, { method: "POST", headers, body: body as BodyInit });
  if (!response.ok) throw await refusal(response, channel);
  return response.arrayBuffer();
}

export async function openUrl(address: string): Promise<void> {
  const response = await fetch("/ipc/open_url", { method: "POST", body: address });
  if (!response.ok) throw await refusal(response, `to open ${address}`);
}

export async function emit(name: string, payload?: unknown): Promise<void> {
  const init: RequestInit = { method: "POST", headers: { "x-event": name } };
  if (payload !== undefined) init.body = JSON.stringify(payload);
  const response = await fetch("/ipc/emit", init);
  if (!response.ok) throw await refusal(response, `the event ${name}`);
}

/** One operation of the shell; gives its JSON answer. */
export async function shell<T = unknown>(op: string, args: Record<string, unknown> = {}): Promise<T> {
  const response = await fetch("/ipc/shell", { method: "POST", body: JSON.stringify({ op, args }) });
  if (!response.ok) throw await refusal(response, op);
  const text = await response.text();
  return (text === "" ? null : JSON.parse(text)) as T;
}

/** The DOM event the shell dispatches on the page's global object. */
export const SHELL_EVENT = "kelvorin-shell-event";

export interface ShellEvent<T = unknown> {
  event: string;
  payload: T;
  /** The label of the window the event came from. */
  source: string;
}

interface EventHost {
  addEventListener(type: string, listener: (event: Event) => void): void;
  removeEventListener(type: string, listener: (event: Event) => void): void;
}

// The shell acts on these itself unless a page listens; it learns of the listening.
const HELD_BY_PAGE: ReadonlySet<string> = new Set(["close-requested"]);
const holders = new Map<string, number>();

/** Calls the handler for every shell event of that name; gives the function that stops it. */
export async function listen<T>(name: string, handler: (event: ShellEvent<T>) => void): Promise<() => Promise<void>> {
  const host = globalThis as unknown as EventHost;
  const listener = (event: Event) => {
    const detail = (event as CustomEvent<ShellEvent<T>>).detail;
    if (detail && detail.event === name) handler(detail);
  };
  if (HELD_BY_PAGE.has(name)) {
    const count = holders.get(name) ?? 0;
    if (count === 0) await shell("event|listen", { event: name });
    holders.set(name, count + 1);
  }
  host.addEventListener(SHELL_EVENT, listener);
  let listening = true;
  return async () => {
    if (!listening) return;
    listening = false;
    host.removeEventListener(SHELL_EVENT, listener);
    if (!HELD_BY_PAGE.has(name)) return;
    const count = (holders.get(name) ?? 1) - 1;
    holders.set(name, count);
    if (count === 0) await shell("event|unlisten", { event: name });
  };
}
