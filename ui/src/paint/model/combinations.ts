// Every set of k of some colours, for the plans that try each colour set a cell could keep.

/** Every set of k of the items, in the order of their first items. */
export function* combinations(items: number[], k: number, from = 0, chosen: number[] = []): Generator<number[]> {
  if (chosen.length === k) {
    yield [...chosen];
    return;
  }
  for (let i = from; i <= items.length - (k - chosen.length); i++) {
    chosen.push(items[i]!);
    yield* combinations(items, k, i + 1, chosen);
    chosen.pop();
  }
}
