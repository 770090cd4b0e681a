import { describe, expect, it } from "vitest";
import { crawlWatch, LATE_FOR_MS, stillNote } from "../../../src/crt/crt_view";

/** Feeds frames `gap` ms apart and gives the first answer that isn't null, with the frame it came at. */
function feed(watch: ReturnType<typeof crawlWatch>, gaps: number[]): { at: number; took: number } | null {
  let t = 0;
  for (let k = 0; k < gaps.length; k++) {
    t += gaps[k]!;
    const took = watch.tick(t);
    if (took !== null) return { at: k, took };
  }
  return null;
}

describe("the dot crawl's watch", () => {
  const frame = 1000 / 59.83;

  it("lets frames on time, or late only now and then, run on", () => {
    expect(feed(crawlWatch(frame), new Array(600).fill(frame))).toBeNull();
    // A late frame every few frames never makes a run.
    expect(feed(crawlWatch(frame), Array.from({ length: 600 }, (_, k) => (k % 4 === 0 ? 120 : frame)))).toBeNull();
    // Just under the late share is on time.
    expect(feed(crawlWatch(frame), new Array(600).fill(1.49 * frame))).toBeNull();
  });

  it("gives the mean frame time once late frames have run on for the limit, not before", () => {
    const slow = feed(crawlWatch(frame), new Array(40).fill(100));
    // The first frame has no gap; ten more 100 ms frames make the second.
    expect(slow).toEqual({ at: LATE_FOR_MS / 100, took: 100 });
    // A frame on time starts the run again.
    const broken = feed(crawlWatch(frame), [...new Array(9).fill(100), frame, ...new Array(40).fill(100)]);
    expect(broken?.at).toBe(10 + LATE_FOR_MS / 100);
  });

  it("says what it saw in the info line's words", () => {
    expect(stillNote(frame, 143.4)).toBe("still picture: the moving dot crawl took 143 ms a frame, more than its 16.7 ms");
  });
});
