import { describe, expect, it } from "vitest";
import { detectMac, focusKind, keyText, routeKey, showKeys, showShortcut, webViewMustNotAct, type KeyLike } from "../../../src/keys/key_text";

function ev(key: string, mods: Partial<KeyLike> = {}, code = ""): KeyLike {
  return { key, code, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...mods };
}

describe("keyText", () => {
  it.each<[string, KeyLike, string]>([
    ["a letter is upper-cased", ev("s", { ctrlKey: true }, "KeyS"), "Ctrl+S"],
    ["Shift is written before a letter", ev("S", { ctrlKey: true, shiftKey: true }, "KeyS"), "Ctrl+Shift+S"],
    ["Ctrl+Shift+= is typed as +: no Shift", ev("+", { ctrlKey: true, shiftKey: true }, "Equal"), "Ctrl++"],
    ["a ? needs no Shift+", ev("?", { shiftKey: true }, "Slash"), "?"],
    ["Shift before a named key", ev("F3", { shiftKey: true }, "F3"), "Shift+F3"],
    ["Escape, Delete and the space bar", ev("Escape", {}, "Escape"), "Esc"],
    ["Delete", ev("Delete", { shiftKey: true }, "Delete"), "Shift+Del"],
    ["Space", ev(" ", {}, "Space"), "Space"],
    ["Alt+A by its physical key (a Mac types å)", ev("å", { altKey: true }, "KeyA"), "Alt+A"],
    ["Alt+1 by its physical key on AZERTY", ev("&", { altKey: true }, "Digit1"), "Alt+1"],
    ["Ctrl+Alt keeps the typed character", ev("@", { ctrlKey: true, altKey: true }, "KeyQ"), "Ctrl+Alt+@"],
    ["the Command key counts as Ctrl", ev("z", { metaKey: true, shiftKey: true }, "KeyZ"), "Ctrl+Shift+Z"],
    ["the order is Ctrl, Alt, Shift", ev("D", { altKey: true, shiftKey: true }, "KeyD"), "Alt+Shift+D"],
    ["a bracket", ev("]", {}, "BracketRight"), "]"],
    ["an arrow", ev("ArrowLeft", { shiftKey: true }, "ArrowLeft"), "Shift+ArrowLeft"],
    ["Backspace with Alt", ev("Backspace", { altKey: true }, "Backspace"), "Alt+Backspace"],
  ])("%s", (_, e, text) => expect(keyText(e)).toBe(text));
});

describe("showKeys", () => {
  it.each<[string, string]>([
    ["Ctrl+Z", "⌘Z"],
    ["Ctrl+Shift+Z", "⇧⌘Z"],
    ["Alt+Shift+D", "⌥⇧D"],
    ["Ctrl++", "⌘+"],
    ["Ctrl+=", "⌘="],
    ["Ctrl+-", "⌘-"],
    ["Ctrl+,", "⌘,"],
    ["Ctrl+\\", "⌘\\"],
    ["Alt+Backspace", "⌥⌫"],
    ["Ctrl+Del", "⌘⌦"],
    ["F5", "F5"],
    ["Shift+F5", "Shift+F5"],
    ["Ctrl+F10", "⌘F10"],
    ["Select something first (Ctrl+A selects everything)", "Select something first (⌘A selects everything)"],
    ["Ctrl-drag an end", "⌘-drag an end"],
    ["Shift-drag: whole 15° angles", "Shift-drag: whole 15° angles"],
    ["Shift+Alt-click: keep only what both have", "⌥⇧-click: keep only what both have"],
    ["Ctrl+wheel zooms the view", "⌘-wheel zooms the view"],
    ["Alt+arrows", "⌥-arrows"],
    ["hold Ctrl+Shift while dragging", "hold ⇧⌘ while dragging"],
    ["hold Ctrl while dragging, Alt for a copy", "hold ⌘ while dragging, ⌥ for a copy"],
    ["Undo (Ctrl+Z) brings it back.", "Undo (⌘Z) brings it back."],
  ])("on a Mac %s reads %s", (text, mac) => expect(showKeys(text, true)).toBe(mac));

  it("leaves every text unchanged elsewhere", () => {
    for (const text of ["Ctrl+Z", "Alt+A", "Ctrl-drag"]) expect(showKeys(text, false)).toBe(text);
  });

  it("the shortcuts dialog writes Shift as ⇧ before a letter, a digit, an F key or Del on a Mac", () => {
    expect(["Shift+H", "Shift+F3", "Shift+Del", "Shift+1", "Shift+[", "Shift+arrows"].map((k) => showShortcut(k, true))).toEqual([
      "⇧H", "⇧F3", "⇧Del", "⇧1", "Shift+[", "Shift+arrows",
    ]);
    expect(showShortcut("Shift+H", false)).toBe("Shift+H");
  });
});

describe("the platform and the focus", () => {
  it("tells a Mac by its user agent or the mac parameter", () => {
    expect(detectMac("Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", "")).toBe(true);
    expect(detectMac("Mozilla/5.0 (X11; Linux x86_64)", "?mac")).toBe(true);
    expect(detectMac("Mozilla/5.0 (Windows NT 10.0)", "?api=1430")).toBe(false);
  });

  it("names the focus kinds", () => {
    const el = (tagName: string, extra: object = {}) => ({ tagName, hasAttribute: () => false, ...extra });
    expect(focusKind(el("INPUT", { type: "range" }))).toBe("control");
    expect(focusKind(el("INPUT", { type: "checkbox" }))).toBe("control");
    expect(focusKind(el("SELECT"))).toBe("control");
    expect(focusKind(el("DIV", { hasAttribute: (n: string) => n === "data-control" }))).toBe("control");
    expect(focusKind(el("INPUT", { type: "text" }))).toBe("text");
    expect(focusKind(el("INPUT", { type: "number" }))).toBe("text");
    expect(focusKind(el("TEXTAREA"))).toBe("text");
    expect(focusKind(el("DIV", { isContentEditable: true }))).toBe("text");
    expect(focusKind(el("BUTTON"))).toBe(null);
  });
});

describe("routeKey", () => {
  const known = (t: string) => ["Ctrl+S", "Ctrl+Z", "Ctrl+Y", "F1", "Ctrl+C", "Ctrl+="].includes(t);
  it.each<[string, ReturnType<typeof focusKind>, boolean, string]>([
    ["Ctrl+S", "text", false, "go"],
    ["Ctrl+Z", "text", false, "field"],
    ["X", "text", false, "field"],
    ["Alt+1", "text", false, "go"],
    ["Ctrl+S", null, true, "blocked"],
    ["F1", null, true, "blocked"],
    ["Ctrl++", null, true, "blocked"],
    ["Ctrl+C", "text", true, "dialog"],
    ["Ctrl+Z", "text", true, "dialog"],
    ["Ctrl+Q", null, true, "dialog"],
    ["Enter", null, true, "dialog"],
    ["ArrowLeft", "control", false, "control"],
    ["Shift+ArrowLeft", "control", false, "control"],
    ["Space", "control", false, "control"],
    ["X", "control", false, "go"],
    ["Ctrl+Z", "control", false, "go"],
    ["ArrowLeft", null, false, "go"],
  ])("%s with focus %s, dialog %s: %s", (text, focus, dialog, route) => expect(routeKey(text, focus, dialog, known)).toBe(route));

  it("keeps the web view from reloading, printing and searching inside the shell", () => {
    expect(["F5", "Shift+F5", "Ctrl+F5", "F7", "Ctrl+R", "Ctrl+Shift+R", "Ctrl+P", "Ctrl+F", "Ctrl+G"].every((t) => webViewMustNotAct(t, null))).toBe(true);
    expect(webViewMustNotAct("F3", "text")).toBe(true);
    expect(webViewMustNotAct("F3", null)).toBe(false);
    expect(webViewMustNotAct("Alt+F5", null)).toBe(false);
    expect(webViewMustNotAct("Ctrl+S", null)).toBe(false);
  });
});
