import { describe, expect, it } from "vitest";
import type { Action, MenuEntry, Submenu } from "../../../src/actions/action";
import { actionForKey, isSubmenu, itemsOf, menuActions, shownLabel } from "../../../src/actions/action";
import { historyLabels } from "../../../src/actions/edit_menu";
import { normalKey } from "../../../src/keys/key_text";
import { settings, stateReply } from "../../fixtures/records";
import { settle } from "../client/flow_harness";
import { pageActions } from "./page_actions";

const find = (entries: readonly MenuEntry[], label: string) => entries.find((e) => isSubmenu(e) && e.label === label) as Submenu;

describe("the actions table", () => {
  it("has unique ids and every key once", () => {
    const { a } = pageActions();
    const all = [...a.menus.flatMap((m) => menuActions(m.entries)), ...a.keysOnly];
    const keys = all.map((x) => x.keys).filter(Boolean).map((k) => k!.toLowerCase());
    expect(new Set(keys).size).toBe(keys.length);
    expect(a.menus.map((m) => m.name)).toEqual(["File", "Edit", "Select", "View", "Run", "Help"]);
  });

  it("reads Ctrl++ as Zoom in and Ctrl+Shift+Z as Redo", () => {
    const { a } = pageActions();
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
    const { flow, a } = pageActions({ can_undo: true, history: [{ label: "Pencil", done: true }] });
    await flow.store.boot();
    expect(shownLabel(a.table.get("undo")!)).toBe("Undo Pencil");
    expect(shownLabel(a.table.get("redo")!)).toBe("Redo");
    expect(a.table.get("redo")!.enabled!()).toBe(false);
    expect(a.table.get("redo")!.why!()).toBe("Nothing to redo");
  });

  it("View ▸ Ramps window (F4) needs a picture; with one it opens and closes the window", async () => {
    const { flow, a, rampsWindow } = pageActions();
    const ramps = a.table.get("ramps")!;
    expect(ramps.keys).toBe("F4");
    expect(ramps.enabled!()).toBe(false);
    expect(ramps.why!()).toBe("Open a picture or start painting first");
    await flow.store.boot();
    await settle();
    expect(ramps.enabled!()).toBe(true);
    ramps.run();
    expect([rampsWindow.get().open, ramps.checked!()]).toEqual([true, true]);
    ramps.run();
    expect(rampsWindow.get().open).toBe(false);
  });

  it("Clear to ▸ The background color without line backgrounds stores lines and shows it checked", async () => {
    // Hires pictures have no background of their own on each line.
    const { flow, a, tools } = pageActions({ settings: settings({ format: "hires" }) });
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
    const { flow, a, tools, toasts, emitted } = pageActions();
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

  it("Reset settings puts the CRT's and the preview's look back, and keeps the preview's place", async () => {
    const { a, crt, preview, questions } = pageActions();
    crt.update({ vic: "6567r8", beam: 1 });
    preview.settings.set({ mode: "crt", scan: 0.1, x: 40, open: true });
    const run = a.table.get("resetSettings")!.run();
    await settle();
    questions.store.get().question!.answer(true);
    await run;
    expect(crt.get()).toMatchObject({ vic: "6569", beam: 0.55 });
    expect(preview.settings.get()).toMatchObject({ mode: "sharp", scan: 0.45, x: 40, open: true });
  });
});
