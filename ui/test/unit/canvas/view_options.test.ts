import { describe, expect, it } from "vitest";
import { createViewOptions, defaultViewOptions, readViewOptions, resetViews, VIEWS_KEY } from "../../../src/canvas/view_options";
import { createStore } from "../../../src/client/store";
import { initialInterfaceState } from "../../../src/client/interface_store";

describe("reading the stored view options", () => {
  it.each([
    ['{"traceOpacity":2}', { traceOpacity: 1 }],
    ['{"traceOpacity":0}', { traceOpacity: 0.05 }],
    ['{"traceOpacity":0.7}', { traceOpacity: 0.7 }],
    ['{"traceOpacity":"0.7"}', { traceOpacity: 0.4 }],
    ['{"traceMode":"under"}', { traceMode: "under" }],
    ['{"traceMode":"UNDER"}', { traceMode: "over" }],
    ['{"specks":true,"folded":1,"guidesLocked":"true"}', { specks: true, folded: false, guidesLocked: false }],
    ['{"guides":false,"snapGuides":0,"border":false,"paletteMarks":null,"clashes":false}',
      { guides: false, snapGuides: true, border: false, paletteMarks: true, clashes: false }],
    // Fields that aren't stored never come from storage.
    ['{"trace":true,"luma":"levels","resolved":true,"sidePanels":false}', {}],
  ])("%s", (text, changes) => {
    expect(readViewOptions(text)).toEqual({ ...defaultViewOptions(), ...changes });
  });

  it.each([null, "", "{", "[]", "3", "null"])("unreadable %j gives the defaults", (text) => {
    expect(readViewOptions(text)).toEqual(defaultViewOptions());
  });
});

describe("the view options store", () => {
  function memory(initial: string | null = null) {
    const items = new Map<string, string>();
    if (initial !== null) items.set(VIEWS_KEY, initial);
    return { items, getItem: (k: string) => items.get(k) ?? null, setItem: (k: string, v: string) => void items.set(k, v) };
  }

  it("writes the stored fields on every change, and only those", () => {
    const storage = memory('{"border":false}');
    const views = createViewOptions(storage);
    expect(views.get().border).toBe(false);
    views.set({ trace: true, traceOpacity: 0.6 });
    expect(JSON.parse(storage.items.get(VIEWS_KEY)!)).toEqual({
      specks: false, traceOpacity: 0.6, traceMode: "over", folded: false, guides: true, guidesLocked: false,
      snapGuides: true, border: false, paletteMarks: true, clashes: true,
    });
  });

  it("reset sets every field back but the resolved preview, and turns the grid, guides and edit marks off", () => {
    const views = createViewOptions(memory());
    const store = createStore({ ...initialInterfaceState(), grid: true, cells: true, markEdits: true, zoom: 6 });
    views.set({ luma: "levels", border: false, resolved: true, trace: true });
    resetViews(views, store);
    expect(views.get()).toEqual({ ...defaultViewOptions(), resolved: true });
    expect(store.get()).toMatchObject({ grid: false, cells: false, markEdits: false, zoom: 6 });
  });

  it("storage that throws leaves the defaults and keeps changes for the run", () => {
    const broken = { getItem: () => { throw new Error("denied"); }, setItem: () => { throw new Error("full"); } };
    const views = createViewOptions(broken);
    expect(views.get()).toEqual(defaultViewOptions());
    views.set({ clashes: false });
    expect(views.get().clashes).toBe(false);
  });
});
