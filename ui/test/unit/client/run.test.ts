import { describe, expect, it } from "vitest";
import { createRunner, ultimateOutcome, viceOutcome, viceRefusal } from "../../../src/client/run";
import { createQuestions } from "../../../src/client/question";
import { formatRow } from "../../fixtures/formats";
import { makeFlow, settle } from "./flow_harness";

describe("outcome sentences", () => {
  it.each([
    [{ how: "Launched { pid: 7 }", machine: "x64sc", forced: null }, "VICE is starting with the picture (its window opens in the background)."],
    [{ how: "Monitor", machine: "x64sc", forced: null }, "Sent to VICE."],
    [
      { how: "Monitor", machine: "xscpu64", forced: "pal" },
      "Sent to VICE's SuperCPU emulator (xscpu64). As PAL: this picture opens the borders for a PAL C64.",
    ],
  ] as const)("VICE %j", (reply, text) => expect(viceOutcome(reply)).toBe(text));

  it("the Ultimate's, by format", () => {
    const at = "10.0.0.2";
    expect(ultimateOutcome(formatRow("koala"), at)).toBe("Running on the Ultimate at 10.0.0.2.");
    expect(ultimateOutcome(formatRow("mcchars", { raced: true }), at)).toBe(
      "Running on the Ultimate at 10.0.0.2. It needs Turbo Control set to the turbo registers; the picture appears after a few seconds’ turbo hold.",
    );
    expect(ultimateOutcome(formatRow("hires16pal", { family: "bitmap", raced: true, video: "pal" }), at)).toBe(
      "Running on the Ultimate at 10.0.0.2. It needs Turbo Control set to the turbo registers and System Mode PAL; the picture appears after the turbo’s 4 seconds of hold and a second and a half of unpacking.",
    );
    expect(ultimateOutcome(formatRow("koala", { video: "ntsc" }), at)).toBe(
      "Running on the Ultimate at 10.0.0.2. This picture opens the borders for NTSC: with the Ultimate's System Mode set to the other, it says so on the screen.",
    );
    expect(viceRefusal(formatRow("koala", { name: "Hires 16", raced: true }))).toBe(
      "Hires 16 needs a C64 Ultimate or Ultimate 64 in turbo mode: VICE can't show it. Use Run ▸ On C64 Ultimate.",
    );
  });
});

describe("the runner", () => {
  function runner(host: string) {
    const flow = makeFlow();
    const questions = createQuestions();
    const emitted: string[] = [];
    const run = createRunner({
      store: flow.store, send: flow.engine.send, inTurn: flow.inTurn, confirm: (q) => questions.confirm(q),
      runPrefs: () => ({ vice: "", ntsc: false, host }), emit: (name) => void emitted.push(name),
    });
    return { flow, questions, emitted, run };
  }

  it("refuses a SuperCPU picture before asking to reset the machine", async () => {
    const { flow, questions, run } = runner(" 10.0.0.2 ");
    await flow.store.boot();
    flow.store.formatInfo = () => formatRow("koalascpu", { group: "supercpu" });
    await run.runOnUltimate();
    expect(questions.store.get().question).toBe(null);
    expect(flow.store.get().message?.text).toBe("This picture needs a SuperCPU: the C64 Ultimate has none. Use Run ▸ In VICE (xscpu64).");
    expect(flow.engine.names("run_ultimate")).toEqual([]);
  });

  it("sends the address as stored and shows the busy state while the run waits", async () => {
    const { flow, questions, run } = runner(" 10.0.0.2 ");
    await flow.store.boot();
    await settle();
    flow.engine.on("run_ultimate", () => ({ json: { ms: 3 } }));
    const release = flow.engine.hold("run_ultimate");
    const done = run.runOnUltimate();
    await settle();
    questions.store.get().question!.answer(true);
    await settle();
    expect(flow.store.get().busy).toBe(true);
    release();
    await done;
    expect(flow.engine.ofName("run_ultimate")[0]!.args).toEqual({ host: " 10.0.0.2 " });
    expect(flow.store.get().busy).toBe(false);
    expect(flow.store.get().message?.text).toBe("Running on the Ultimate at 10.0.0.2.");
  });
});
