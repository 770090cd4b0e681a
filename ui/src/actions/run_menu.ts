// The Run menu: the picture on VICE or on a C64 Ultimate.

import { readPreferences } from "../dialogs/preferences";
import type { Action, MenuEntry } from "./action";
import { NO_PICTURE, type MenuContext } from "./menu_context";

export function runMenu(m: MenuContext): MenuEntry[] {
  const { deps, info, hasPic } = m;

  const raced = () => info()?.raced === true;
  const superCpu = () => info()?.group === "supercpu";
  const formatName = () => info()?.name ?? "This format";
  /** An action that runs unless its reason says why not. */
  const runAction = (id: string, label: string, go: () => Promise<void>, extra: Omit<Action, "id" | "label" | "run"> & { offWhy: () => string | null }): Action => {
    const { offWhy, ...rest } = extra;
    return { id, label, run: go, ...rest, enabled: () => offWhy() === null, why: offWhy };
  };
  const run: MenuEntry[] = [
    runAction("runVice", "In VICE", () => deps.runner.runInVice(), {
      keys: "F5",
      title: () => (raced() ? "In VICE (not for Ultimate formats)" : superCpu() ? "In VICE (xscpu64, SuperCPU)" : "In VICE"),
      offWhy: () =>
        !hasPic()
          ? NO_PICTURE
          : raced()
            ? `${formatName()} is shown by racing the beam on a C64 Ultimate or Ultimate 64 in turbo mode; VICE can't show it. Use On C64 Ultimate.`
            : null,
    }),
    runAction("runUltimate", "On C64 Ultimate", () => deps.runner.runOnUltimate(), {
      keys: "Shift+F5",
      title: () => {
        if (superCpu()) return "On C64 Ultimate (not for SuperCPU formats)";
        const host = readPreferences().run.host.trim();
        return host ? `On C64 Ultimate (${host})` : "On C64 Ultimate";
      },
      offWhy: () =>
        !hasPic()
          ? NO_PICTURE
          : superCpu()
            ? `${formatName()} needs a SuperCPU, which the C64 Ultimate doesn't have. Use In VICE (xscpu64).`
            : null,
    }),
  ];

  return run;
}
