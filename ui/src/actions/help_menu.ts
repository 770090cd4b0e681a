// The Help menu: the help pages, the keyboard shortcuts, updates and the About box.

import type { MenuEntry } from "./action";
import type { MenuContext } from "./menu_context";

export const HELP_PAGE = "https://kelvorin.app/help/";

export function helpMenu(m: MenuContext): MenuEntry[] {
  const { deps, later } = m;

  const help: MenuEntry[] = [
    { id: "help", label: "Kelvorin help", run: () => deps.openLink(HELP_PAGE), why: () => "The help pages, in your browser" },
    { id: "shortcuts", label: "Keyboard shortcuts", keys: "F1", run: () => deps.emit("kelvorin-keys") },
    "-",
    later("checkUpdates", "Check for updates…"),
    { id: "about", label: "About Kelvorin", run: () => deps.emit("kelvorin-about") },
  ];

  return help;
}
