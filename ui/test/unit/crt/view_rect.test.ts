import { describe, expect, it } from "vitest";
import { createLatestRequest } from "../../../src/crt/latest_request";
import { fitToCanvas, infoLine, zoomView } from "../../../src/crt/view_rect";

describe("the CRT view's rectangle", () => {
  const fit = { x: 0, y: 0, w: 410, h: 288 };

  it("widens the fit to a wide canvas and heightens it for a tall one, centred", () => {
    const wide = fitToCanvas(fit, 0.9365, 2);
    expect(wide.h).toBe(288);
    expect((wide.w * 0.9365) / wide.h).toBeCloseTo(2, 12);
    expect(wide.x).toBeCloseTo(-(wide.w - 410) / 2, 12);
    const tall = fitToCanvas(fit, 0.9365, 1);
    expect(tall.w).toBe(410);
    expect(tall.y).toBeCloseTo(-(tall.h - 288) / 2, 12);
  });

  it("zooms about a point, no wider than the fit and no narrower than 8 hires pixels", () => {
    const half = zoomView(fit, 410, 0.5, 0, 1);
    expect(half).toEqual({ x: 0, y: 144, w: 205, h: 144 });
    expect(zoomView(half, 410, 10, 0.5, 0.5).w).toBe(410);
    expect(zoomView(half, 410, 0.001, 0.5, 0.5).w).toBe(8);
  });

  it("reads the info line", () => {
    const reply = { standard: "pal" as const, vic: "6569", lines: 288, frameHz: 50.1245 };
    expect(infoLine(reply, 85.34, 0.6617)).toBe("PAL 6569 · 288 lines · 50.12 Hz · signal 85.3 ms · light 66%");
    expect(infoLine(reply, 85.34, 0)).toBe("PAL 6569 · 288 lines · 50.12 Hz · signal 85.3 ms");
  });
});

describe("the latest request", () => {
  function harness() {
    const timers: { run: () => void; ms: number; live: boolean }[] = [];
    const sent: ((v: string) => void)[] = [];
    const got: string[] = [];
    const request = createLatestRequest(
      {
        setTimer: (run, ms) => (timers.push({ run, ms, live: true }), timers.length - 1),
        clearTimer: (t) => void (timers[t as number]!.live = false),
      },
      60,
      () => new Promise<string>((resolve) => sent.push(resolve)),
      { reply: (v) => void got.push(v), failure: () => undefined },
    );
    const fire = () => timers.filter((t) => t.live).forEach((t) => ((t.live = false), t.run()));
    return { request, timers, sent, got, fire };
  }

  it("sends once for changes within the wait, and drops a reply a newer change overtook", async () => {
    const h = harness();
    h.request.schedule();
    h.request.schedule();
    h.request.schedule();
    expect(h.timers.filter((t) => t.live).map((t) => t.ms)).toEqual([60]);
    h.fire();
    expect(h.sent).toHaveLength(1);
    h.request.schedule();
    h.sent[0]!("stale");
    h.fire();
    h.sent[1]!("fresh");
    await Promise.resolve();
    await Promise.resolve();
    expect(h.got).toEqual(["fresh"]);
    h.request.schedule();
    h.request.cancel();
    h.fire();
    expect(h.sent).toHaveLength(2);
  });
});
