// The command client: the one road from the interface to the command layer. Inside the shell a
// request travels as `call` or `off_thread`; in an ordinary browser as an HTTP POST to `/call` on
// 127.0.0.1. Both answer with the same framed bytes.

import type { ArgsOf, CommandName, ReplyOf } from "../engine/commands";
import { inShell, invoke } from "../platform";
import type { ShellChannel } from "../platform/channel";

/** A decoded reply: the JSON value and the raw bytes behind its text. */
export interface Reply<J = unknown> {
  json: J;
  bytes: Uint8Array;
}

/** The command layer refused the command; the message is its own sentence. */
export class CommandError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "CommandError";
  }
}

export interface CommandHeaders {
  "x-cmd": string;
  "x-args": string;
  [name: string]: string;
}

/** The argument object as compact JSON, percent-encoded as a URI component (header values are ASCII). */
export function encodeArgs(args: unknown): string {
  return encodeURIComponent(JSON.stringify(args ?? {}));
}

export function commandHeaders(name: string, args: unknown): CommandHeaders {
  return { "x-cmd": name, "x-args": encodeArgs(args) };
}

/** The two commands that may wait on the network or the clipboard run off the window's thread. */
export const OFF_THREAD_COMMANDS: ReadonlySet<string> = new Set(["read_clipboard", "check_update"]);

export function channelFor(name: string): ShellChannel {
  return OFF_THREAD_COMMANDS.has(name) ? "off_thread" : "call";
}

function failed(error: unknown): boolean {
  return error !== undefined && error !== null && error !== false && error !== "";
}

/** A 32-bit little-endian length n, n bytes of UTF-8 JSON, then raw bytes to the end. */
export function decodeReply(raw: Uint8Array): Reply {
  if (raw.length < 4) {
    throw new Error(`The command layer's reply is ${raw.length} bytes long, too short to hold its length.`);
  }
  const n = new DataView(raw.buffer, raw.byteOffset, raw.byteLength).getUint32(0, true);
  if (n > raw.length - 4) {
    throw new Error(`The command layer's reply announces ${n} bytes of JSON but holds only ${raw.length - 4}.`);
  }
  const text = new TextDecoder("utf-8", { fatal: true }).decode(raw.subarray(4, 4 + n));
  const json: unknown = JSON.parse(text);
  if (typeof json === "object" && json !== null && !Array.isArray(json) && "error" in json) {
    const error = (json as { error: unknown }).error;
    if (failed(error)) throw new CommandError(typeof error === "string" ? error : JSON.stringify(error));
  }
  return { json, bytes: raw.subarray(4 + n) };
}

/** What a transport hands back: a byte buffer, or (from some shells) a list of byte values. */
export type RawReply = ArrayBuffer | Uint8Array | ArrayLike<number>;

export type Transport = (channel: ShellChannel, headers: CommandHeaders, body: Uint8Array) => Promise<RawReply>;

export function toBytes(raw: RawReply): Uint8Array {
  if (raw instanceof Uint8Array) return raw;
  if (raw instanceof ArrayBuffer) return new Uint8Array(raw);
  return Uint8Array.from(raw);
}

export const DEFAULT_API_PORT = 1430;

/** The port of the command layer outside the shell: the page's `api` query, else 1430. */
export function apiPort(search: string): number {
  const value = new URLSearchParams(search).get("api");
  const port = value === null || value.trim() === "" ? NaN : Number(value);
  return Number.isInteger(port) && port > 0 && port < 65536 ? port : DEFAULT_API_PORT;
}

/** Outside the shell every command goes to the same `/call` path; its status is not looked at. */
export function httpTransport(port: number, fetcher: typeof fetch = (...a) => fetch(...a)): Transport {
  const url = `http://127.0.0.1:${port}/call`;
  return async (_channel, headers, body) => {
    const response = await fetcher(url, { method: "POST", headers, body: body as BodyInit });
    return response.arrayBuffer();
  };
}

export const shellTransport: Transport = (channel, headers, body) => invoke(channel, headers, body);

export type SendCommand = <N extends CommandName>(
  name: N,
  args?: ArgsOf<N>,
  body?: Uint8Array,
) => Promise<Reply<ReplyOf<N>>>;

export function createCommandClient(transport: () => Transport): SendCommand {
  return async (name, args, body) => {
    const headers = commandHeaders(name, args ?? {});
    const raw = await transport()(channelFor(name), headers, body ?? new Uint8Array(0));
    return decodeReply(toBytes(raw)) as Reply<never>;
  };
}

/**
 * The page's client: inside the shell the shell's two channels, in a browser HTTP to the port the
 * page's query (`search`) names. The page makes it once, when it loads.
 */
export function pageCommandClient(search: string): SendCommand {
  const port = apiPort(search);
  let transport: Transport | null = null;
  return createCommandClient(() => (transport ??= inShell() ? shellTransport : httpTransport(port)));
}

/** The message of any failure, for the status bar. */
export function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
