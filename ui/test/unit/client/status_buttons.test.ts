import { describe, expect, it, vi } from "vitest";
import type { Action } from "../../../src/actions/action";
import { clickClashes, clickWholeCells, wholeCellsShown } from "../../../src/client/status_buttons";
import type { ToastOptions } from "../../../src/client/toast";

function deps(recolor: Partial<Action> | undefined, whole?: Partial<Action>) {
  const toasts: { text: string; options?: ToastOptions }[] = [];
  const table = new Map<string, Action>();
  if (recolor) table.set("recolorClashes", { id: "recolorClashes", label: "Recolor clashing cells", run: () => undefined, ...recolor });
  if (whole) table.set("wholeCells", { id: "wholeCells", label: "Whole cells", run: () => undefined, ...whole });
  const showFormatGuides = vi.fn();
  return {
    toasts,
    showFormatGuides,
    d: { action: (id: string) => table.get(id), showFormatGuides, toast: (text: string, options?: ToastOptions) => void toasts.push({ text, options }) },
  };
}

describe("the clash warning", () => {
  it("shows the guides and offers to recolor when it can", () => {
    const run = vi.fn();
    const { d, toasts, showFormatGuides } = deps({ run, enabled: () => true });
    clickClashes(d, "3 color clashes");
    expect(showFormatGuides).toHaveBeenCalledOnce();
    expect(toasts).toHaveLength(1);
    expect(toasts[0]!.text).toBe("3 color clashes, outlined red.");
    expect(toasts[0]!.options?.kind).toBe("warn");
    const [act] = toasts[0]!.options!.actions!;
    expect(act!.label).toBe("Recolor them");
    act!.run();
    expect(run).toHaveBeenCalledOnce();
  });

  it("says why not when recoloring can't run, as a sentence", () => {
    const cases: [Partial<Action>, string][] = [
      [{ enabled: () => false, why: () => "Place the floating piece first" }, "1 cell can't show as painted, outlined red. Place the floating piece first."],
      [{ enabled: () => false, why: () => "No cells clash." }, "1 cell can't show as painted, outlined red. No cells clash."],
      [{ enabled: () => false }, "1 cell can't show as painted, outlined red."],
    ];
    for (const [recolor, text] of cases) {
      const { d, toasts } = deps(recolor);
      clickClashes(d, "1 cell can't show as painted");
      expect(toasts.map((t) => [t.text, t.options?.actions ?? []])).toEqual([[text, []]]);
    }
  });

  it("an offer that has gone stale gives the reason, or that there is nothing to recolor", () => {
    let can = true;
    const run = vi.fn();
    const { d, toasts } = deps({ run, enabled: () => can, why: () => (can ? "Every clashing cell" : "No cells clash") });
    clickClashes(d, "2 color clashes");
    can = false;
    toasts[0]!.options!.actions![0]!.run();
    expect(run).not.toHaveBeenCalled();
    expect(toasts[1]!.text).toBe("No cells clash.");

    const gone = deps({ run, enabled: () => can, why: () => null });
    can = true;
    clickClashes(gone.d, "2 color clashes");
    can = false;
    gone.toasts[0]!.options!.actions![0]!.run();
    expect(gone.toasts[1]!.text).toBe("Nothing to recolor");
  });
});

describe("the Whole cells button", () => {
  it("shows while the option is on in a format with cell limits, and turns it off", () => {
    let on = true;
    let limits = true;
    const { d } = deps(undefined, { checked: () => on, enabled: () => limits, run: () => void (on = !on) });
    expect(wholeCellsShown(d)).toBe(true);
    limits = false;
    expect(wholeCellsShown(d)).toBe(false);
    limits = true;
    clickWholeCells(d);
    expect(on).toBe(false);
    expect(wholeCellsShown(d)).toBe(false);
  });
});
