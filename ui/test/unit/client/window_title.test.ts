import { describe, expect, it } from "vitest";
import { windowTitle } from "../../../src/client/window_title";
import { stateReply } from "../../fixtures/records";

describe("the window title", () => {
  const source = { name: "cat.png", path: "/p/cat.png", w: 1, h: 1, alpha: false };
  const imported = { name: "cat.koa", path: null, read_as: "koala" };
  it.each([
    ["no document", null, "Kelvorin"],
    ["a clean new picture", stateReply({ source: null, imported: null, path: null, dirty: false }), "Untitled — Kelvorin"],
    ["a dirty project", stateReply({ path: "/home/u/art/logo.kelvorin", dirty: true, source }), "logo.kelvorin • — Kelvorin"],
    ["a Windows project path", stateReply({ path: "C:\\art\\x.kelvorin", dirty: false }), "x.kelvorin — Kelvorin"],
    ["the source's name", stateReply({ source, imported, path: null, dirty: false }), "cat.png — Kelvorin"],
    ["the imported file's name", stateReply({ source: null, imported, path: null, dirty: true }), "cat.koa • — Kelvorin"],
  ])("%s", (_, doc, title) => {
    expect(windowTitle(doc)).toBe(title);
  });
});
