import { describe, expect, it } from "vitest";
import { shortcutSections } from "../../../src/keys/shortcuts";
import { TOOLS } from "../../../src/tools/registry";
import { pageActions } from "../actions/page_actions";

describe("the shortcuts table", () => {
  it("lists each key once, Mac forms on a Mac", () => {
    const { a } = pageActions();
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
