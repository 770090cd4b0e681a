import { afterEach, describe, expect, it, vi } from "vitest";
import {
  apiPort,
  channelFor,
  CommandError,
  commandHeaders,
  createCommandClient,
  decodeReply,
  encodeArgs,
  httpTransport,
  pageCommandClient,
  type Transport,
} from "../../../src/client/command";
import { COMMAND_NAMES } from "../../../src/engine/commands";
import { frame } from "../../fixtures/records";

function bytes(...values: number[]): Uint8Array {
  return Uint8Array.from(values);
}

describe("decodeReply", () => {
  it("reads the six-byte reply {} as an empty object with no bytes", () => {
    const reply = decodeReply(bytes(2, 0, 0, 0, 0x7b, 0x7d));
    expect(reply.json).toEqual({});
    expect(reply.bytes.length).toBe(0);
  });

  it("hands back the bytes behind the JSON text", () => {
    const reply = decodeReply(frame({ w: 2 }, bytes(9, 8, 7)));
    expect(reply.json).toEqual({ w: 2 });
    expect([...reply.bytes]).toEqual([9, 8, 7]);
  });

  it.each([
    ["an empty text", ""],
    ["null", null],
    ["false", false],
  ])("does not fail on an error of %s", (_, error) => {
    expect(decodeReply(frame({ error, x: 1 })).json).toEqual({ error, x: 1 });
  });

  it.each([[42], [[1, 2]], ["text"], [null]])("hands back the JSON %j unchanged", (json) => {
    expect(decodeReply(frame(json)).json).toEqual(json);
  });

  it("fails with the command layer's message, word for word, as a CommandError", () => {
    const message = "The picture changed size before this stroke landed, so it wasn't painted. Draw it again.";
    let caught: unknown;
    try {
      decodeReply(frame({ error: message }));
    } catch (e) {
      caught = e;
    }
    expect(caught).toBeInstanceOf(CommandError);
    expect((caught as Error).message).toBe(message);
  });

  it.each([
    ["no bytes", bytes()],
    ["three bytes", bytes(2, 0, 0)],
    ["a length past the end", bytes(3, 0, 0, 0, 0x7b, 0x7d)],
    ["a huge length", bytes(0xff, 0xff, 0xff, 0xff, 0x7b, 0x7d)],
    ["text that is not JSON", bytes(2, 0, 0, 0, 0x7b, 0x7b)],
    ["text that is not UTF-8", bytes(3, 0, 0, 0, 0x22, 0xff, 0x22)],
  ])("fails on a reply with %s", (_, raw) => {
    expect(() => decodeReply(raw)).toThrow();
    expect(() => decodeReply(raw)).not.toThrow(CommandError);
  });

  it("reads a reply that sits inside a larger buffer", () => {
    const outer = new Uint8Array(20);
    outer.set(frame({ a: 1 }, bytes(5)), 3);
    const view = outer.subarray(3, 3 + frame({ a: 1 }, bytes(5)).length);
    expect(decodeReply(view)).toMatchObject({ json: { a: 1 } });
    expect([...decodeReply(view).bytes]).toEqual([5]);
  });
});

describe("encodeArgs", () => {
  it.each([
    ["non-ASCII", { name: "Grüße – 日本 😀" }],
    ["quotes", { label: 'Save selection “a” "b" \'c\'' }],
    ["spaces and percent signs", { text: "100 % sure %41 %%" }],
    ["line breaks and tabs", { text: "one\ntwo\r\nthree\tfour" }],
    ["a backslash and URI characters", { path: "C:\\a b\\c?d=e&f#g+h" }],
  ])("carries %s intact in an ASCII header", (_, args) => {
    const header = encodeArgs(args);
    expect(header).toMatch(/^[A-Za-z0-9\-_.!~*'()%]*$/);
    expect(header).not.toMatch(/%[0-9A-F]?[a-f]/);
    expect(JSON.parse(decodeURIComponent(header))).toEqual(args);
  });

  it("writes compact JSON with upper-case escapes", () => {
    expect(encodeArgs({ a: "é %" })).toBe("%7B%22a%22%3A%22%C3%A9%20%25%22%7D");
    expect(encodeArgs(undefined)).toBe("%7B%7D");
  });

  it("builds both headers", () => {
    expect(commandHeaders("goto", { done: 2 })).toEqual({ "x-cmd": "goto", "x-args": "%7B%22done%22%3A2%7D" });
  });
});

describe("channelFor", () => {
  it("sends only read_clipboard and check_update off the window's thread", () => {
    const offThread = COMMAND_NAMES.filter((name) => channelFor(name) === "off_thread");
    expect(offThread).toEqual(["read_clipboard", "check_update"]);
    expect(COMMAND_NAMES).toHaveLength(70);
  });
});

describe("apiPort", () => {
  it.each([
    ["?api=1431", 1431],
    ["?preview=1&api=1431", 1431],
    ["", 1430],
    ["?api=", 1430],
    ["?api=0", 1430],
    ["?api=abc", 1430],
    ["?api=14.5", 1430],
    ["?api=-3", 1430],
    ["?api=70000", 1430],
  ])("reads %j as port %i", (search, port) => {
    expect(apiPort(search)).toBe(port);
  });
});

describe("the HTTP fallback", () => {
  it("posts the headers and the body to /call on the chosen port", async () => {
    const fetcher = vi.fn(async () => new Response(frame({ ok: true })));
    const send = createCommandClient(() => httpTransport(1431, fetcher as unknown as typeof fetch));
    const reply = await send("ks_check", { k: null, x: 1, y: 2 }, bytes(1, 2));
    expect(reply.json).toEqual({ ok: true });
    expect(fetcher).toHaveBeenCalledOnce();
    const [url, init] = fetcher.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe("http://127.0.0.1:1431/call");
    expect(init.method).toBe("POST");
    expect(init.headers).toEqual({ "x-cmd": "ks_check", "x-args": encodeArgs({ k: null, x: 1, y: 2 }) });
    expect([...(init.body as Uint8Array)]).toEqual([1, 2]);
  });

  it("decodes the body whatever the status", async () => {
    const fetcher = async () => new Response(frame({ error: "unknown command nope" }), { status: 500 });
    const send = createCommandClient(() => httpTransport(1430, fetcher as unknown as typeof fetch));
    await expect(send("state")).rejects.toThrow(new CommandError("unknown command nope"));
  });
});

describe("createCommandClient", () => {
  it("takes a reply given as a list of byte values, and sends an empty body by default", async () => {
    const seen: Uint8Array[] = [];
    const transport: Transport = async (_c, _h, body) => {
      seen.push(body);
      return [...frame({ a: 1 }, bytes(4))];
    };
    const reply = await createCommandClient(() => transport)("state");
    expect(reply.json).toEqual({ a: 1 });
    expect([...reply.bytes]).toEqual([4]);
    expect(seen[0]?.length).toBe(0);
  });

  it("fails with the transport's own message when nothing answers", async () => {
    const transport: Transport = async () => {
      throw new TypeError("fetch failed");
    };
    await expect(createCommandClient(() => transport)("init")).rejects.toThrow("fetch failed");
  });
});

describe("the page's command client", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    delete (globalThis as Record<string, unknown>).__KELVORIN_SHELL__;
  });

  it("posts to the port of the page's api parameter", async () => {
    const fetcher = vi.fn(async () => new Response(frame({})));
    vi.stubGlobal("fetch", fetcher);
    await pageCommandClient("?api=1431")("state");
    expect((fetcher.mock.calls[0] as unknown[])[0]).toBe("http://127.0.0.1:1431/call");
  });

  it("posts to 1430 without the parameter", async () => {
    const fetcher = vi.fn(async () => new Response(frame({})));
    vi.stubGlobal("fetch", fetcher);
    await pageCommandClient("")("state");
    expect((fetcher.mock.calls[0] as unknown[])[0]).toBe("http://127.0.0.1:1430/call");
  });

  it("inside the shell invokes call or off_thread on the shell's own paths", async () => {
    (globalThis as Record<string, unknown>).__KELVORIN_SHELL__ = { label: "main" };
    const fetcher = vi.fn(async () => new Response(frame({})));
    vi.stubGlobal("fetch", fetcher);
    const sendCommand = pageCommandClient("?api=1431");
    await sendCommand("read_clipboard");
    await sendCommand("check_update");
    await sendCommand("undo");
    const calls = fetcher.mock.calls as unknown as [string, RequestInit][];
    expect(calls.map(([url]) => url)).toEqual(["/ipc/off_thread", "/ipc/off_thread", "/ipc/call"]);
    expect(calls[2]![1].headers).toEqual({ "x-cmd": "undo", "x-args": "%7B%7D" });
  });

  it("inside the shell reports a refused interface command with the shell's text", async () => {
    (globalThis as Record<string, unknown>).__KELVORIN_SHELL__ = {};
    vi.stubGlobal("fetch", async () => new Response("no such window", { status: 403 }));
    await expect(pageCommandClient("")("undo")).rejects.toThrow("no such window");
  });
});
