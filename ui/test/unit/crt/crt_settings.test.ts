import { describe, expect, it } from "vitest";
import { createCrtSettings, CRT_KEY, currentSet, defaultCrt, readCrt, requestKey } from "../../../src/crt/crt_settings";

function memoryStorage(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial));
  return { items, getItem: (k: string) => items.get(k) ?? null, setItem: (k: string, v: string) => void items.set(k, v) };
}

describe("the CRT settings", () => {
  it.each([
    ["a beam of 0 holds to the least", { beam: 0 }, { beam: 0.2 }],
    ["a mask given as a number is the default", { mask: 3 }, { mask: "slot" }],
    ["an unknown chip is the default", { vic: "6510" }, { vic: "6569" }],
    ["a phase error past the range holds to it", { phaseError: -90 }, { phaseError: -30 }],
    ["an infinite gamma is the default", { gamma: null }, { gamma: 2.2 }],
    ["a border that isn't a colour index is the default", { border: 16.5 }, { border: 14 }],
    ["a delay line given as text is the default", { delayLine: "no" }, { delayLine: true }],
    ["good values are taken", { vic: "6567r8", crawl: "still", border: 0, delayLine: false }, { vic: "6567r8", crawl: "still", border: 0, delayLine: false }],
  ])("%s", (_, stored, want) => {
    expect(readCrt(stored)).toEqual({ ...defaultCrt(), ...want });
  });

  it("names the set only when all five values match", () => {
    expect(currentSet(defaultCrt())).toBe("tv");
    const rgb = { ...defaultCrt(), connection: "rgb" as const, mask: "none" as const, maskPitch: 1.6 };
    expect(currentSet(rgb)).toBe("rgb");
    expect(currentSet({ ...rgb, maskStrength: 0.31 })).toBe("custom");
    expect(currentSet({ ...rgb, decoder: "comb" })).toBe("custom");
  });

  it("stores only the fields ever changed, and takes another window's change", () => {
    const storage = memoryStorage({ [CRT_KEY]: JSON.stringify({ glow: 0.3 }) });
    let heard: ((key: string | null) => void) | null = null;
    const crt = createCrtSettings(storage, (changed) => ((heard = changed), () => undefined));
    expect(crt.get().glow).toBe(0.3);
    crt.update({ beam: 1 });
    expect(JSON.parse(storage.items.get(CRT_KEY)!)).toEqual({ glow: 0.3, beam: 1 });
    storage.items.set(CRT_KEY, JSON.stringify({ vic: "6567r56a" }));
    heard!("kelvorin.views");
    expect(crt.get().vic).toBe("6569");
    heard!(CRT_KEY);
    expect(crt.get()).toEqual({ ...defaultCrt(), vic: "6567r56a" });
    crt.reset();
    expect(crt.get()).toEqual(defaultCrt());
  });

  it("keys a request by what the engine is sent, not by the tube", () => {
    const s = defaultCrt();
    expect(requestKey({ ...s, beam: 1, mask: "none", crawl: "still" })).toBe(requestKey(s));
    expect(requestKey({ ...s, border: 2 })).not.toBe(requestKey(s));
  });
});
