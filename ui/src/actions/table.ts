// The actions table and the six menus: the program's vocabulary of operations. Operations whose
// tools or engine parts are not in this build are listed all the same, disabled with the reason.

import type { Action, Menu } from "./action";
import { menuActions } from "./action";
import { clearActions } from "./clear_to";
import { editMenu } from "./edit_menu";
import { fileMenu } from "./file_menu";
import { helpMenu } from "./help_menu";
import { keysOnlyActions } from "./keys_only";
import { menuContext, type ActionDeps } from "./menu_context";
import { runMenu } from "./run_menu";
import { selectMenu } from "./select_menu";
import { viewMenu } from "./view_menu";

export function createActions(deps: ActionDeps) {
  const m = menuContext(deps);
  const file = fileMenu(m);
  const clearing = clearActions(m);
  const menus: Menu[] = [
    { name: "File", entries: file.entries },
    { name: "Edit", entries: editMenu(m, file.removeSource, clearing) },
    { name: "Select", entries: selectMenu(m) },
    { name: "View", entries: viewMenu(m) },
    { name: "Run", entries: runMenu(m) },
    { name: "Help", entries: helpMenu(m) },
  ];
  const keysOnly = keysOnlyActions(m, clearing);

  const table = new Map<string, Action>();
  for (const a of [...menus.flatMap((entry) => menuActions(entry.entries)), ...keysOnly]) if (!table.has(a.id)) table.set(a.id, a);

  return { menus, table, keysOnly, recentMenu: file.recentMenu };
}

export type Actions = ReturnType<typeof createActions>;
