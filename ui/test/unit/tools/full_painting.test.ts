import { createHash } from "node:crypto";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CellLimitModel, type CellMode } from "../../../src/paint/cell_limit_model";
import type { Settings } from "../../../src/engine/settings";
import type { FormatInfo } from "../../../src/engine/shell";
import { AFLI, HIRES, KOALA } from "../paint/pictures";
import { EDGES, edgeStyle, fullPainting } from "./full_painting";

/** Everything a model holds that a commit, its report or its preview reads, in its order. */
function digest(m: CellLimitModel | null): string {
  if (!m) return "none";
  const parts = [
    [...m.changes], m.asked, [...m.askedAt], m.refusedAsk, [...m.recolored], [...m.painted], [...m.bgAt], m.blockRuns, m.mode,
  ];
  return createHash("sha1").update(JSON.stringify(parts)).digest("hex").slice(0, 12) + ` ${m.changes.size}/${m.refusedAsk.length}/${m.recolored.size}`;
}

/** Paints one case in full and gives the digests of the painted model, of its plan, and of the paint sent. */
async function painted(p: Awaited<ReturnType<typeof fullPainting>>, run: () => void): Promise<string[]> {
  const seen: string[] = [];
  const planned = CellLimitModel.prototype.planned;
  const spy = vi.spyOn(CellLimitModel.prototype, "planned").mockImplementation(function (this: CellLimitModel) {
    const plan = planned.call(this);
    seen.push(digest(this), digest(plan));
    return plan;
  });
  run();
  spy.mockRestore();
  p.flow.engine.sent = [];
  await p.live.apply();
  const sent = createHash("sha1").update(JSON.stringify(p.records())).digest("hex").slice(0, 12);
  return [...seen, sent];
}

/** Every third line its own background. */
const LINES: Partial<Settings> = { lines: { bg: Array.from({ length: 48 }, (_, y) => (y % 3 === 0 ? [6, 11, 12][y % 9 / 3]! : null)) } } as Partial<Settings>;

// The results of the paintings as they were before the cell limits' bookkeeping was made quick:
// the quick code must paint and plan exactly the same, pixel for pixel and in the same order.
const CASES: [string, number, number, CellMode, FormatInfo, Partial<Settings>, string[]][] = [
  ["koala", 160, 200, "recolor", KOALA, {}, [
    "linear: 5da903fb1238 11353/366/3298 | f1df869fa736 11719/0/482 | 1b5cc2540c73",
    "edge round: 4454da44f599 10175/803/980 | 9703f12ad19c 11719/0/1007 | 5e80335b85f1",
    "edge outside: be615f943208 5602/0/2622 | 64b0d684e439 5787/0/713 | afb9d5eda766",
    "edge one side: 8924d8300e90 3803/0/433 | 329cfb3e7b96 11719/0/123 | 236c0947b967",
    "edge whole: fc3ee2864532 11209/0/230 | be7c472e1ea5 11719/0/0 | 732931d29990",
    "light sun: e98aafb0dd88 8559/47/638 | 4d54b010acff 8466/0/262 | 289945cbc728",
    "light lamp bevel: 94f15b56dbb7 7898/89/715 | 35ff4900dfe8 7754/0/328 | 3462f1087f7d",
    "whole cells: e1d6a524bd64 9060/35/79 | 62eaf0e30dd1 11719/0/63 | 96df9a643454",
  ]],
  ["koala with line backgrounds", 64, 48, "recolor", KOALA, LINES, [
    "linear: 90389337d666 1014/109/387 | 1fcefa594a8a 1123/0/152 | f8982fee0665",
    "edge round: 2e19d9f70fbc 785/202/266 | d9211e573107 1123/0/315 | b55070f86689",
    "edge outside: 68e441825361 1710/0/838 | 23e1400ec39a 1742/0/161 | bc9b856112ee",
    "edge one side: 04f2c0896c1a 832/0/132 | ddcad6a6ff5a 1123/0/44 | 1df7c06c5881",
    "edge whole: 44aacc0c7d6f 930/0/63 | a805a8ddf441 1123/0/11 | 14d23af242b8",
    "light sun: dded5a34f11e 826/21/319 | 73c094d09358 813/0/141 | 8e7b4120d5b1",
    "light lamp bevel: eb8c9f323a96 941/31/153 | 75cde031b065 972/0/89 | d86cf6e1073e",
    "whole cells: b9c3d492ef26 908/17/90 | 5bed3fbce77d 1123/0/38 | 2e0ee971b27a",
  ]],
  ["koala with line backgrounds", 64, 48, "keep", KOALA, LINES, [
    "linear: 94ce5c37f8af 759/364/0 | none | 33bcad0e9adb",
    "edge round: fb2b323022c1 546/480/0 | none | c761bb46a60e",
    "edge outside: f1c1be048c17 955/729/0 | none | 5bf12abc94cb",
    "edge one side: a1381a9499df 616/185/0 | none | 71c9675129be",
    "edge whole: dadf11aeaf04 691/318/0 | none | f4b89fc41dd8",
    "light sun: ad9a2ba83a32 509/0/0 | none | 27d008585b41",
    "light lamp bevel: dc89874df4be 706/0/0 | none | 9cc60f4d7e9b",
    "whole cells: 16034e45e1fc 812/98/0 | none | 1e0ea14f561b",
  ]],
  ["hires", 96, 64, "recolor", HIRES, {}, [
    "linear: ee42d64919ea 1863/390/907 | 3d9c2aa0495b 2253/0/606 | 8c298a7f63fd",
    "edge round: e9cf08bcf243 1601/431/360 | 3b5292910a81 2253/0/532 | 78e7597095e2",
    "edge outside: b66bfa88a2b7 2585/0/1302 | 6bedd266b0b6 2659/0/293 | 84f10ffd102b",
    "edge one side: e4e83f3ffd49 1345/0/129 | b339bd934a07 2253/0/39 | e025a64226c6",
    "edge whole: 2ca783a2a97d 2033/0/191 | afc3f9bb0559 2253/0/3 | 99988bb2c1b3",
    "light sun: 9f4d5bfb3112 1650/34/434 | 628f4c6d3b00 1627/0/202 | 9f1789224b98",
    "light lamp bevel: 4dadb8e3f4c3 1738/49/281 | 72ce1e6d6d09 1755/0/180 | a2248542443e",
    "whole cells: 3dc6dad29113 1819/28/76 | c2def092cbbd 2253/0/53 | d44bada34c22",
  ]],
  ["afli", 64, 40, "recolor", AFLI, {}, [
    "linear: f0a26b2abb08 890/41/260 | ed2d093e3f41 931/0/120 | dc2414f5e1f4",
    "edge round: 51446def1393 622/152/228 | 54e4277e061a 931/0/296 | 0d20ae42ad37",
    "edge outside: 21f6909ff310 1510/0/797 | 069f376cf90d 1501/0/122 | 06b868642bd5",
    "edge one side: 0545ba9f884c 748/1/186 | 3134226d91bf 931/0/45 | 05343368453d",
    "edge whole: 5fc7325b3287 721/0/195 | 4e9bb0b0f8b8 931/0/39 | 76a42c5e6a61",
    "light sun: 3c5e8ac6bf44 673/26/281 | 34bb826493f5 678/0/119 | ac46ad3b88c2",
    "light lamp bevel: eaf757fa7814 780/45/82 | 146e2f9903c2 825/0/89 | 9ac251a56832",
    "whole cells: 4dc1acdf1809 762/13/37 | e56a35d1cbe7 931/0/34 | 63616f17363b",
  ]],
];

describe("a full painting's result", () => {
  afterEach(() => vi.restoreAllMocks());

  it.each(CASES)("%s %i × %i in %s", async (_name, w, h, mode, format, settings, expected) => {
    const p = await fullPainting(w, h, format, mode, settings);
    const got: string[] = [];
    const cases: [string, () => void][] = [
      ["linear", () => (p.tools.setFill("gradient", { kind: "linear" }), p.paint("gradient"))],
      ...EDGES.map(([label, edge]): [string, () => void] => [label, () => (p.tools.setFill("gradient", edgeStyle(edge)), p.paint("gradient"))]),
      ["light sun", () => (p.tools.setOptions({ light: { source: "sun", surface: "round", whole: true } }), p.paint("light"))],
      ["light lamp bevel", () => (p.tools.setOptions({ light: { source: "lamp", surface: "bevel", whole: false, width: 6, strength: 3 } }), p.paint("light"))],
      ["whole cells", () => (p.tools.setOptions({ wholeCells: true }), p.tools.setFill("gradient", { kind: "linear" }), p.paint("gradient"))],
    ];
    for (const [label, run] of cases) got.push(`${label}: ${(await painted(p, run)).join(" | ")}`);
    if (process.env.PRINT_DIGESTS) console.log(JSON.stringify(got, null, 2));
    expect(got).toEqual(expected);
  }, 30_000);
});
