import { describe, expect, it } from "vitest";
import { createStore } from "../../../src/client/store";

describe("createStore", () => {
  it("replaces the given keys, makes a new state object and tells listeners the previous state", () => {
    const store = createStore({ zoom: 3, fit: true });
    const heard: [unknown, unknown][] = [];
    store.subscribe((state, previous) => heard.push([state, previous]));
    const before = store.get();
    store.set({ zoom: 4 });
    expect(store.get()).toEqual({ zoom: 4, fit: true });
    expect(store.get()).not.toBe(before);
    expect(heard).toEqual([[{ zoom: 4, fit: true }, { zoom: 3, fit: true }]]);
  });

  it("stays silent when nothing changed, and stops telling a listener that unsubscribed", () => {
    const store = createStore({ zoom: 3 });
    let calls = 0;
    const stop = store.subscribe(() => calls++);
    store.set({ zoom: 3 });
    store.set({});
    expect(calls).toBe(0);
    stop();
    store.set({ zoom: 5 });
    expect(calls).toBe(0);
  });
});
