import { afterEach, describe, expect, it, vi } from "vitest";
import { openLink } from "../../../src/client/open_link";

describe("openLink", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    delete (globalThis as Record<string, unknown>).__KELVORIN_SHELL__;
  });

  it("opens a new tab with no way back to the page outside the shell", async () => {
    const open = vi.fn();
    vi.stubGlobal("open", open);
    await openLink("https://example.org/kelvorin/help");
    expect(open).toHaveBeenCalledWith("https://example.org/kelvorin/help", "_blank", "noopener");
  });

  it("asks the shell's opener inside the shell, and reports its refusal", async () => {
    (globalThis as Record<string, unknown>).__KELVORIN_SHELL__ = {};
    const fetcher = vi.fn(async () => new Response(null, { status: 204 }));
    vi.stubGlobal("fetch", fetcher);
    await openLink("https://example.org/kelvorin/download");
    expect(fetcher).toHaveBeenCalledWith("/ipc/open_url", { method: "POST", body: "https://example.org/kelvorin/download" });
    vi.stubGlobal("fetch", async () => new Response("not allowed: http://elsewhere/", { status: 403 }));
    await expect(openLink("http://elsewhere/")).rejects.toThrow("not allowed: http://elsewhere/");
  });
});
