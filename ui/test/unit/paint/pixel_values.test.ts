import { describe, expect, it } from "vitest";
import { PixelRequests, PixelValues } from "../../../src/paint/pixel_values";

describe("pixel values", () => {
  it("keep a Map's values and order through sets, deletes and sets again", () => {
    const map = new Map<number, number>();
    const mine = new PixelValues(50);
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) % 50;
    for (let k = 0; k < 2000; k++) {
      const key = next();
      if (next() < 15) expect(mine.delete(key)).toBe(map.delete(key));
      else {
        map.set(key, k);
        mine.set(key, k);
      }
      if (k % 97 === 0) expect([...mine]).toEqual([...map]);
    }
    expect([...mine.keys()]).toEqual([...map.keys()]);
    expect([...mine.values()]).toEqual([...map.values()]);
    expect(mine.size).toBe(map.size);
    expect(new Map(mine)).toEqual(map);
    for (let key = 0; key < 50; key++) {
      expect(mine.has(key)).toBe(map.has(key));
      expect(mine.get(key)).toBe(map.get(key));
    }
  });

  it("walk what is set while they are walked, and hold undefined as a value", () => {
    const mine = new PixelValues(8);
    mine.set(1, 10).set(2, 20);
    const seen: number[] = [];
    for (const [key] of mine) {
      seen.push(key);
      if (key === 1) {
        mine.delete(2);
        mine.set(5, 50);
      }
    }
    expect(seen).toEqual([1, 5]);
    mine.set(3, undefined as unknown as number);
    expect(mine.has(3)).toBe(true);
    expect(mine.get(3)).toBeUndefined();
    expect(mine.get(-1)).toBeUndefined();
    expect(mine.has(8)).toBe(false);
    expect(() => mine.set(8, 1)).toThrow(RangeError);
    mine.clear();
    expect([...mine]).toEqual([]);
    expect(mine.size).toBe(0);
  });

  it("requests keep their pairs in order, past the first growth, and read back as a list of pairs", () => {
    const asked = new PixelRequests();
    const pairs: [number, number][] = Array.from({ length: 300 }, (_, k) => [k * 7, k % 3 === 0 ? 255 : k & 15]);
    for (const [i, v] of pairs) asked.add(i, v);
    expect(asked.length).toBe(300);
    expect([...asked]).toEqual(pairs);
    expect(asked.at(299)).toEqual(pairs[299]);
    expect(asked.at(300)).toBeUndefined();
    expect(asked.map(([i]) => i)).toEqual(pairs.map(([i]) => i));
    expect(JSON.stringify(asked)).toBe(JSON.stringify(pairs));
  });
});
