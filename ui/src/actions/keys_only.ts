// The actions only a key reaches: the next shape and dither, the tools without a menu, Backspace.

import { isMajority, stepDitherMethod } from "../panels/colors_panel";
import { available, toolById } from "../tools/registry";
import { takeNextShape } from "../tools/shapes";
import type { Action } from "./action";
import type { ClearActions } from "./clear_to";
import { NO_PICTURE, type MenuContext } from "./menu_context";

export const MAJORITY_NO_DITHER = "Downscale: Majority keeps flat colors: no dither (choose another Downscale, in the Frame panel)";

export function keysOnlyActions(m: MenuContext, { clearAction }: ClearActions): Action[] {
  const { deps, doc, info, hasPic } = m;
  const { tools, store, toasts } = deps;

  const takeTool = (id: string) => () => void tools.setTool(id);
  const majority = () => {
    const d = doc();
    return !!d && isMajority(d.settings);
  };
  const ditherStep = (id: string, label: string, keys: string, step: 1 | -1): Action => ({
    id,
    label,
    keys,
    run: () => {
      const done = stepDitherMethod(store, step);
      if (done) toasts.toast(done);
    },
    enabled: () => hasPic() && !majority(),
    why: () => (!hasPic() ? NO_PICTURE : majority() ? MAJORITY_NO_DITHER : null),
  });
  const keysOnly: Action[] = [
    { id: "nextShape", label: "Next shape", keys: "Shift+U", run: () => takeNextShape(deps.ctx) },
    ditherStep("ditherNext", "Next dither", "Shift+D", 1),
    ditherStep("ditherPrev", "Previous dither", "Alt+Shift+D", -1),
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
