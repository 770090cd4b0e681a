// The live wire: the cheapest paths from one corner of the edge map to every other, over steps to
// the four neighbours at their costs (Dijkstra's algorithm on a binary heap that starts with room
// for 1024 corners and doubles it when full). A click grows one; pointer moves only follow its
// predecessor links.

import type { EdgeMap } from "./edge_map";

const FIRST_ROOM = 1024;

/** A binary min-heap of corners by cost, each corner in it at most once (a cheaper cost moves it up). */
class CornerHeap {
  private nodes = new Int32Array(FIRST_ROOM);
  private keys = new Float64Array(FIRST_ROOM);
  private size = 0;
  /** Where each corner sits in the heap, −1 when it is not in it. */
  private readonly at: Int32Array;

  constructor(corners: number) {
    this.at = new Int32Array(corners).fill(-1);
  }

  get empty(): boolean {
    return this.size === 0;
  }

  /** Adds the corner, or lowers its cost when it is in the heap already. */
  offer(node: number, key: number): void {
    let k = this.at[node]!;
    if (k < 0) {
      if (this.size === this.nodes.length) this.grow();
      k = this.size++;
    } else if (key >= this.keys[k]!) return;
    this.up(k, node, key);
  }

  /** Takes the cheapest corner out. */
  take(): number {
    const top = this.nodes[0]!;
    this.at[top] = -1;
    const last = --this.size;
    if (last > 0) this.down(0, this.nodes[last]!, this.keys[last]!);
    return top;
  }

  private grow(): void {
    const nodes = new Int32Array(this.nodes.length * 2);
    const keys = new Float64Array(this.keys.length * 2);
    nodes.set(this.nodes);
    keys.set(this.keys);
    this.nodes = nodes;
    this.keys = keys;
  }

  private put(k: number, node: number, key: number): void {
    this.nodes[k] = node;
    this.keys[k] = key;
    this.at[node] = k;
  }

  private up(k: number, node: number, key: number): void {
    while (k > 0) {
      const parent = (k - 1) >> 1;
      if (this.keys[parent]! <= key) break;
      this.put(k, this.nodes[parent]!, this.keys[parent]!);
      k = parent;
    }
    this.put(k, node, key);
  }

  private down(k: number, node: number, key: number): void {
    const n = this.size;
    for (;;) {
      let child = 2 * k + 1;
      if (child >= n) break;
      if (child + 1 < n && this.keys[child + 1]! < this.keys[child]!) child++;
      if (this.keys[child]! >= key) break;
      this.put(k, this.nodes[child]!, this.keys[child]!);
      k = child;
    }
    this.put(k, node, key);
  }
}

export interface LiveWire {
  root: number;
  /** The cost of the cheapest path to each corner (Infinity: out of reach). */
  cost: Float64Array;
  /** The corner before each one on its cheapest path (−1 for the root and out of reach). */
  prev: Int32Array;
}

/** The cheapest paths from the root; `blocked` corners (1) are never entered. */
export function growWire(map: EdgeMap, root: number, blocked: Uint8Array | null = null): LiveWire {
  const W = map.w + 1;
  const n = W * (map.h + 1);
  const cost = new Float64Array(n).fill(Infinity);
  const prev = new Int32Array(n).fill(-1);
  const done = new Uint8Array(n);
  const heap = new CornerHeap(n);
  const { hCost, vCost, w, h } = map;
  cost[root] = 0;
  heap.offer(root, 0);
  const reach = (to: number, from: number, step: number) => {
    if (done[to] || (blocked !== null && blocked[to])) return;
    const c = cost[from]! + step;
    if (c < cost[to]!) {
      cost[to] = c;
      prev[to] = from;
      heap.offer(to, c);
    }
  };
  while (!heap.empty) {
    const u = heap.take();
    done[u] = 1;
    const i = u % W;
    const j = (u - i) / W;
    if (i > 0) reach(u - 1, u, hCost[j * w + i - 1]!);
    if (i < w) reach(u + 1, u, hCost[j * w + i]!);
    if (j > 0) reach(u - W, u, vCost[(j - 1) * W + i]!);
    if (j < h) reach(u + W, u, vCost[j * W + i]!);
  }
  return { root, cost, prev };
}

/** The corners from the root to the target; empty when the target is out of reach. */
export function wirePath(wire: LiveWire, target: number): number[] {
  if (target === wire.root) return [target];
  if (wire.prev[target]! < 0) return [];
  const out: number[] = [];
  for (let n = target; n >= 0; n = wire.prev[n]!) out.push(n);
  return out.reverse();
}
