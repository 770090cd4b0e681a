// The shell's client module: the interface commands and the opener travel as same-origin POSTs to
// the shell's "/ipc/" scheme paths, which answer with the framed reply bytes.

import type { ShellChannel } from "./index";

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

export async function emit(name: string): Promise<void> {
  const response = await fetch("/ipc/emit", { method: "POST", headers: { "x-event": name } });
  if (!response.ok) throw await refusal(response, `the event ${name}`);
}
