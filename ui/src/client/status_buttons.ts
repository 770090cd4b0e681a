// What the status bar's two buttons do: "Whole cells on" turns the option off, and the clash
// warning shows the cell grid and offers to recolor the clashing cells.

import { actionEnabled, type Action } from "../actions/action";
import type { ToastOptions } from "./toast";

export interface StatusButtonDeps {
  action(id: string): Action | undefined;
  showFormatGuides(): void;
  toast(text: string, options?: ToastOptions): void;
}

/** A reason as a sentence of its own: with a full stop at its end. */
function sentence(text: string): string {
  return /[.!?…]$/.test(text) ? text : `${text}.`;
}

/** Whole cells is on and the format has cell limits: the bar shows the button. */
export function wholeCellsShown(deps: Pick<StatusButtonDeps, "action">): boolean {
  const whole = deps.action("wholeCells");
  return whole !== undefined && actionEnabled(whole) && whole.checked?.() === true;
}

export function clickWholeCells(deps: Pick<StatusButtonDeps, "action">): void {
  const whole = deps.action("wholeCells");
  if (whole && actionEnabled(whole)) void whole.run();
}

/** The clash warning clicked: the format guides on and a warning toast; `text` is the clash text. */
export function clickClashes(deps: StatusButtonDeps, text: string): void {
  deps.showFormatGuides();
  const recolor = deps.action("recolorClashes");
  const possible = recolor !== undefined && actionEnabled(recolor);
  const why = recolor?.why?.();
  const lead = `${text}, outlined red.`;
  if (!possible) {
    deps.toast(why ? `${lead} ${sentence(why)}` : lead, { kind: "warn" });
    return;
  }
  deps.toast(lead, {
    kind: "warn",
    actions: [
      {
        label: "Recolor them",
        run: () => {
          const now = deps.action("recolorClashes");
          if (now && actionEnabled(now)) void now.run();
          else {
            const reason = now?.why?.();
            deps.toast(reason ? sentence(reason) : "Nothing to recolor");
          }
        },
      },
    ],
  });
}
