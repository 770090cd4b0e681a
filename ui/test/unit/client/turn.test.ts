import { describe, expect, it } from "vitest";
import { createTurnChain } from "../../../src/client/turn";

function later<T>(value: T, ms = 5): Promise<T> {
  return new Promise((resolve) => setTimeout(() => resolve(value), ms));
}

describe("run_in_turn", () => {
  it("runs jobs one after another, in the order they were handed in", async () => {
    const inTurn = createTurnChain();
    const events: string[] = [];
    let running = 0;
    const job = (name: string, ms: number) => async () => {
      running++;
      expect(running).toBe(1);
      events.push(`start ${name}`);
      await later(null, ms);
      events.push(`end ${name}`);
      running--;
      return name;
    };
    const outcomes = await Promise.all([inTurn(job("a", 15)), inTurn(job("b", 1)), inTurn(job("c", 5))]);
    expect(outcomes).toEqual(["a", "b", "c"]);
    expect(events).toEqual(["start a", "end a", "start b", "end b", "start c", "end c"]);
  });

  it("gives a failing job's failure to its caller and still runs the next job", async () => {
    const inTurn = createTurnChain();
    const failing = inTurn(async () => {
      await later(null);
      throw new Error("refused");
    });
    const next = inTurn(() => "ran");
    await expect(failing).rejects.toThrow("refused");
    await expect(next).resolves.toBe("ran");
  });

  it("runs a job handed in while the previous one fails, after the failure", async () => {
    const inTurn = createTurnChain();
    const order: string[] = [];
    const first = inTurn(async () => {
      await later(null);
      order.push("first fails");
      throw new Error("no");
    });
    first.catch(() => order.push("caller saw it"));
    await later(null, 1);
    await inTurn(() => order.push("second runs"));
    expect(order).toEqual(["first fails", "caller saw it", "second runs"]);
  });

  it("takes jobs that throw before giving a promise", async () => {
    const inTurn = createTurnChain();
    await expect(
      inTurn(() => {
        throw new Error("at once");
      }),
    ).rejects.toThrow("at once");
    await expect(inTurn(() => 1)).resolves.toBe(1);
  });
});
