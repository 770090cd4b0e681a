// The actions only a key reaches: the next shape and dither, the tools without a menu, Backspace.

import { available, toolById } from "../tools/registry";
import type { Action } from "./action";
import type { ClearActions } from "./clear_to";
import { NO_PICTURE, type MenuContext } from "./menu_context";

export function keysOnlyActions(m: MenuContext, { clearAction }: ClearActions): Action[] {
  const { deps, info, hasPic, later } = m;
  const { tools } = deps;

  const takeTool = (id: string) => () => void tools.setTool(id);
  const keysOnly: Action[] = [
    later("nextShape", "Next shape", { keys: "Shift+U" }),
    later("ditherNext", "Next dither", { keys: "Shift+D", offWhy: () => (hasPic() ? null : NO_PICTURE) }),
    later("ditherPrev", "Previous dither", { keys: "Alt+Shift+D", offWhy: () => (hasPic() ? null : NO_PICTURE) }),
    { id: "gradientTool", label: "Gradient tool", keys: "Shift+G", run: takeTool("gradient") },
    {
      id: "linesTool",
      label: "Line colors tool",
      keys: "Shift+L",
      run: takeTool("lines"),
      enabled: () => available(toolById("lines"), info()),
      why: () => (available(toolById("lines"), info()) ? null : "Line colors: in Koala, multicolor FLI, hires and AFLI pictures"),
    },
    clearAction("deleteBs", "Backspace"),
  ];

  return keysOnly;
}
