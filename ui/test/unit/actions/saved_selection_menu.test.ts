import { describe, expect, it } from "vitest";
import type { Action, Submenu } from "../../../src/actions/action";
import { isSubmenu, itemsOf } from "../../../src/actions/action";
import { settle } from "../client/flow_harness";
import { pageActions } from "./page_actions";

const sel = (name: string) => ({ name, w: 4, h: 2, px: [1, 1] as [number, number] });

describe("the Select menu's saved selections", () => {
  it("Save selection… with nothing selected only warns", async () => {
    const { flow, a, toasts, questions } = pageActions({ selections: [sel("A")] });
    await flow.store.boot();
    await settle();
    await a.table.get("saveSel")!.run();
    await settle();
    expect(toasts.currentToast()).toMatchObject({ text: "Select something first (Ctrl+A selects everything).", kind: "warn" });
    expect(questions.store.get().question).toBe(null);
    expect(flow.engine.names("save_selection")).toEqual([]);
  });

  it("Load selection ▸ A loads with the keys held at the choice: Alt takes away, Shift adds", async () => {
    const { flow, a, tools, held } = pageActions({ selections: [sel("A")] });
    flow.engine.on("load_selection", () => ({ json: {}, bytes: Uint8Array.from([1, 1, 0, 0, 0, 0, 0, 0]) }));
    await flow.store.boot();
    await settle();
    const load = a.menus.find((m) => m.name === "Select")!.entries.find((e) => isSubmenu(e) && e.label === "Load selection") as Submenu;
    const entry = () => (itemsOf(load) as Action[]).find((i) => i.id === "loadSel-A")!;
    tools.setSel({ mask: Uint8Array.from([0, 1, 1, 0, 0, 0, 0, 0]) });
    held.altKey = true;
    entry().run();
    await settle();
    expect(Array.from(tools.get().sel.mask!)).toEqual([0, 0, 1, 0, 0, 0, 0, 0]);
    held.altKey = false;
    held.shiftKey = true;
    entry().run();
    await settle();
    expect(Array.from(tools.get().sel.mask!)).toEqual([1, 1, 1, 0, 0, 0, 0, 0]);
    expect(flow.engine.ofName("load_selection").map((s) => s.args)).toEqual([
      // The fixture's document is koala: its pixels are twice as wide as high.
      { name: "A", w: 4, h: 2, px: [2, 1] },
      { name: "A", w: 4, h: 2, px: [2, 1] },
    ]);
  });
});
