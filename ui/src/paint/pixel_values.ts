// A value for some pixels of one picture, kept as a Map keeps them (in the order first set; a
// pixel deleted and set again comes last) but in typed arrays: a cell-limit model reads and writes
// one for every pixel it touches, and a full painting touches tens of thousands.

const NOTHING = -1;

export class PixelValues implements Map<number, number> {
  /** Each pixel's place in `order`, plus one; 0 where it has no value. */
  private slot: Int32Array | null = null;
  private stored: Float64Array | null = null;
  /** The pixels in the order set, −1 where one was deleted since. */
  private order = new Int32Array(0);
  private used = 0;
  private live = 0;

  constructor(
    /** How many pixels the picture has: the keys are 0 to n − 1. */
    readonly n: number,
  ) {}

  get size(): number {
    return this.live;
  }

  get [Symbol.toStringTag](): string {
    return "PixelValues";
  }

  private at(key: number): number {
    return this.slot !== null && Number.isInteger(key) && key >= 0 && key < this.n ? this.slot[key]! : 0;
  }

  has(key: number): boolean {
    return this.at(key) !== 0;
  }

  get(key: number): number | undefined {
    if (this.at(key) === 0) return undefined;
    const v = this.stored![key]!;
    // An undefined value is kept as NaN, which no pixel value is.
    return Number.isNaN(v) ? undefined : v;
  }

  set(key: number, value: number): this {
    if (!Number.isInteger(key) || key < 0 || key >= this.n) throw new RangeError(`pixel ${key} outside a picture of ${this.n}`);
    this.slot ??= new Int32Array(this.n);
    this.stored ??= new Float64Array(this.n);
    this.stored[key] = value === undefined ? NaN : value;
    if (this.slot[key] !== 0) return this;
    if (this.used === this.order.length) {
      const grown = new Int32Array(Math.max(64, this.order.length * 2));
      grown.set(this.order);
      this.order = grown;
    }
    this.order[this.used] = key;
    this.slot[key] = ++this.used;
    this.live++;
    return this;
  }

  delete(key: number): boolean {
    const place = this.at(key);
    if (place === 0) return false;
    this.order[place - 1] = NOTHING;
    this.slot![key] = 0;
    this.live--;
    return true;
  }

  clear(): void {
    if (this.slot) this.slot.fill(0);
    this.used = 0;
    this.live = 0;
  }

  forEach(run: (value: number, key: number, map: Map<number, number>) => void, self?: unknown): void {
    this.each((key, value) => run.call(self, value, key, this));
  }

  /** Like a Map's, the walk sees what is set and deleted while it goes. */
  entries(): MapIterator<[number, number]> {
    return this.walk((key) => [key, this.get(key)!]);
  }

  keys(): MapIterator<number> {
    return this.walk((key) => key);
  }

  values(): MapIterator<number> {
    return this.walk((key) => this.get(key)!);
  }

  /** Runs for each pixel and its value in order, as a walk would, without a step's allocations. */
  each(run: (key: number, value: number) => void): void {
    for (let p = 0; p < this.used; p++) {
      const key = this.order[p]!;
      if (key !== NOTHING) run(key, this.get(key)!);
    }
  }

  /** A walk without a generator's cost for each step. */
  private walk<T>(item: (key: number) => T): MapIterator<T> {
    let p = 0;
    const next = (): IteratorResult<T> => {
      while (p < this.used) {
        const key = this.order[p++]!;
        if (key !== NOTHING) return { value: item(key), done: false };
      }
      return { value: undefined, done: true };
    };
    const walk = { next, [Symbol.iterator]: () => walk };
    return walk as unknown as MapIterator<T>;
  }

  [Symbol.iterator](): MapIterator<[number, number]> {
    return this.entries();
  }
}


/** A stroke's requests in the order made, a pixel and its value each, kept in one typed array. */
export class PixelRequests implements Iterable<[number, number]> {
  private pairs = new Float64Array(0);
  length = 0;

  add(pixel: number, value: number): void {
    if (2 * this.length === this.pairs.length) {
      const grown = new Float64Array(Math.max(128, this.pairs.length * 2));
      grown.set(this.pairs);
      this.pairs = grown;
    }
    this.pairs[2 * this.length] = pixel;
    this.pairs[2 * this.length + 1] = value;
    this.length++;
  }

  at(k: number): [number, number] | undefined {
    return k >= 0 && k < this.length ? [this.pairs[2 * k]!, this.pairs[2 * k + 1]!] : undefined;
  }

  map<T>(run: (request: [number, number], k: number) => T): T[] {
    const out: T[] = [];
    for (let k = 0; k < this.length; k++) out.push(run(this.at(k)!, k));
    return out;
  }

  [Symbol.iterator](): Iterator<[number, number]> {
    let k = 0;
    return { next: () => (k < this.length ? { value: this.at(k++)!, done: false } : { value: undefined, done: true }) };
  }

  /** As a list of pairs, the way it was kept before. */
  toJSON(): [number, number][] {
    return this.map((request) => request);
  }
}
