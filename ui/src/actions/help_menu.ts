// The Help menu: the help pages, the keyboard shortcuts, updates and the About box.

import { HELP_PAGE } from "../client/site";
import type { MenuEntry } from "./action";
import type { MenuContext } from "./menu_context";

export function helpMenu(m: MenuContext): MenuEntry[] {
  const { deps } = m;

  const help: MenuEntry[] = [
    { id: "help", label: "Kelvorin help", run: () => deps.openLink(HELP_PAGE), why: () => "The help pages, in your browser" },
    { id: "shortcuts", label: "Keyboard shortcuts", keys: "F1", run: () => deps.emit("kelvorin-keys") },
    "-",
    { id: "checkUpdates", label: "Check for updates…", run: () => deps.updates.checkNow() },
    { id: "about", label: "About Kelvorin", run: () => deps.emit("kelvorin-about") },
  ];

  return help;
}
