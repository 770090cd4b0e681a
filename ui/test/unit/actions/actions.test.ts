import { describe, expect, it } from "vitest";
import type { Action, MenuEntry, Submenu } from "../../../src/actions/action";
import { actionForKey, isSubmenu, itemsOf, menuActions, shownLabel } from "../../../src/actions/action";
import { createActions, historyLabels } from "../../../src/actions/table";
import { nextZoom, zoomSteps, zoomText } from "../../../src/actions/zoom";
import { createQuestions } from "../../../src/client/question";
import { createToasts } from "../../../src/client/toast";
import type { FileRoads } from "../../../src/files/roads";
import { normalKey } from "../../../src/keys/key_text";
import { shortcutSections } from "../../../src/keys/shortcuts";
import { createBrushState } from "../../../src/paint/brush";
import { createToolState } from "../../../src/paint/tool_state";
import { createToolRouter, TOOLS } from "../../../src/tools/registry";
import { stateReply } from "../../fixtures/records";
import { makeFlow, settle } from "../client/flow_harness";

function actions(doc: Parameters<typeof stateReply>[0] = {}) {
  const flow = makeFlow();
  flow.engine.on("state", () => ({ json: stateReply(doc) }));
  const tools = createToolState({ storage: null, setTimer: () => 0, clearTimer: () => undefined });
  const brush = createBrushState();
  const ctx = { store: flow.store, tools, brush };
  const router = createToolRouter(ctx);
  const toasts = createToasts({ now: () => 0, setTimer: () => 0, clearTimer: () => undefined, adaptKeys: (t) => t, settingsText: () => null });
  const emitted: string[] = [];
  const a = createActions({
    store: flow.store, tools, brush, router, ctx, toasts, questions: createQuestions(), files: {} as FileRoads, inShell: false,
    requestClose: () => undefined, openLink: () => undefined, emit: (name) => void emitted.push(name), devicePixelRatio: () => 1,
    showKeys: (t) => t, removePref: () => undefined,
  });
  return { flow, tools, a, emitted, toasts };
}

const find = (entries: readonly MenuEntry[], label: string) => entries.find((e) => isSubmenu(e) && e.label === label) as Submenu;

describe("the actions table", () => {
  it("has unique ids and every key once", () => {
    const { a } = actions();
    const all = [...a.menus.flatMap((m) => menuActions(m.entries)), ...a.keysOnly];
    const keys = all.map((x) => x.keys).filter(Boolean).map((k) => k!.toLowerCase());
    expect(new Set(keys).size).toBe(keys.length);
    expect(a.menus.map((m) => m.name)).toEqual(["File", "Edit", "Select", "View", "Run", "Help"]);
  });

  it("reads Ctrl++ as Zoom in and Ctrl+Shift+Z as Redo", () => {
    const { a } = actions();
    const all = [...a.table.values()];
    expect(actionForKey(all, normalKey("Ctrl++"))?.id).toBe("zoomIn");
    expect(actionForKey(all, normalKey("Ctrl+Shift+Z"))?.id).toBe("redo");
    expect(actionForKey(all, "ctrl+shift+s")?.id).toBe("saveAs");
  });

  it("labels Undo and Redo by the history", async () => {
    expect(historyLabels(stateReply({ history: [{ label: "A", done: true }, { label: "B", done: true }, { label: "C", done: false }] }))).toEqual({
      undo: "B",
      redo: "C",
    });
    expect(historyLabels(stateReply({ history: [{ label: "A", done: false }] }))).toEqual({ undo: null, redo: "A" });
    const { flow, a } = actions({ can_undo: true, history: [{ label: "Pencil", done: true }] });
    await flow.store.boot();
    expect(shownLabel(a.table.get("undo")!)).toBe("Undo Pencil");
    expect(shownLabel(a.table.get("redo")!)).toBe("Redo");
    expect(a.table.get("redo")!.enabled!()).toBe(false);
    expect(a.table.get("redo")!.why!()).toBe("Nothing to redo");
  });

  it("Clear to ▸ The background color without line backgrounds stores lines and shows it checked", async () => {
    const { flow, a, tools } = actions();
    await flow.store.boot();
    const clearTo = find(a.menus[1]!.entries, "Clear to");
    const items = itemsOf(clearTo) as Action[];
    tools.setOptions({ clearTo: "secondary" });
    items.find((i) => i.id === "clearTo-background")!.run();
    expect(tools.get().clearTo).toBe("lines");
    expect(items.filter((i) => i.checked!()).map((i) => shownLabel(i))).toEqual(["The background color"]);
    expect(items.find((i) => i.id === "clearTo-lines")!.enabled!()).toBe(false);
  });

  it("swaps the colours, cycles the mirror with its toast and says what has no picture", async () => {
    const { flow, a, tools, toasts, emitted } = actions();
    await flow.store.boot();
    await settle();
    a.table.get("swapColors")!.run();
    expect(flow.store.get()).toMatchObject({ primary: 0, secondary: 1 });
    a.table.get("mirrorCycle")!.run();
    expect(tools.get().mirror).toBe("h");
    expect(toasts.currentToast()?.text).toBe("Mirror: left ↔ right");
    expect(a.table.get("exit")!.why!()).toBe("The browser preview: close its tab instead");
    a.table.get("shortcuts")!.run();
    expect(emitted).toEqual(["kelvorin-keys"]);
    expect(a.table.get("cut")!.why!()).toBe("Select something first (Ctrl+A selects everything)");
  });
});

describe("zoom steps", () => {
  it("are whole device pixels at a ratio of 1.25", () => {
    expect(zoomSteps(1.25)).toEqual([0.8, 1.6, 2.4, 3.2, 4, 4.8, 6.4, 8, 9.6, 12.8, 16, 19.2, 25.6, 32, 38.4, 51.2, 64]);
    expect(zoomSteps(2)).toEqual([1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64]);
    expect([nextZoom(3, 1, 1), nextZoom(3, -1, 1), nextZoom(64, 1, 1), nextZoom(0.25, -1, 1), nextZoom(1, -1, 1)]).toEqual([4, 2, 64, 0.25, 0.5]);
    expect([zoomText(2), zoomText(1.6), zoomText(0.5)]).toEqual(["2×", "1.6×", "50%"]);
  });
});

describe("the shortcuts table", () => {
  it("lists each key once, Mac forms on a Mac", () => {
    const { a } = actions();
    for (const mac of [false, true]) {
      const sections = shortcutSections(a.menus, a.keysOnly, TOOLS, mac);
      const keys = sections.flatMap((s) => s.rows.map((r) => r.key.toLowerCase()));
      expect(new Set(keys).size).toBe(keys.length);
      const edit = sections.find((s) => s.title === "Edit menu")!;
      expect(edit.rows.slice(0, 2)).toEqual(
        mac ? [{ key: "⌘Z", text: "Undo" }, { key: "⇧⌘Z", text: "Redo" }] : [{ key: "Ctrl+Z", text: "Undo" }, { key: "Ctrl+Y", text: "Redo" }],
      );
      const menus = sections.at(-1)!;
      expect(menus.rows.map((r) => r.key)).toEqual(
        mac ? ["F10", "⌥F / ⌥E / ⌥S / ⌥V / ⌥R / ⌥H", "Arrows / Enter / Esc"] : ["F10 / Alt", "Alt+F / Alt+E / Alt+S / Alt+V / Alt+R / Alt+H", "Arrows / Enter / Esc"],
      );
    }
    const tools = shortcutSections(a.menus, a.keysOnly, TOOLS, false)[0]!;
    expect(tools.rows.find((r) => r.key === "Shift+L")?.text).toMatch(/^Line colors tool \(Koala/);
    expect(tools.rows.find((r) => r.key === "B")?.text).toBe("Pencil");
  });
});
