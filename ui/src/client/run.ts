// Running the current picture in VICE or on a C64 Ultimate: the refusals, the question before a
// real machine is reset, and every outcome as a sentence. The command layer builds and runs.

import type { RunPrefs } from "../dialogs/preferences";
import type { FormatInfo } from "../engine/shell";
import type { RunViceReply } from "../engine/run";
import type { SendCommand } from "./command";
import { messageOf } from "./command";
import type { InterfaceStore } from "./interface_store";
import type { Question } from "./question";
import type { RunInTurn } from "./turn";

export const NO_ADDRESS = "Set your C64 Ultimate's address first (File ▸ Preferences).";
export const NEEDS_SUPERCPU = "This picture needs a SuperCPU: the C64 Ultimate has none. Use Run ▸ In VICE (xscpu64).";
export const PREFS_EVENT = "kelvorin-prefs";

/** The raced formats whose unpacking takes its own second and a half after the turbo's hold. */
const LONG_UNPACK = new Set(["hires16full", "hires16pal"]);

type RunFormat = Pick<FormatInfo, "id" | "name" | "raced" | "group" | "video">;

const standardName = (video: string) => (video === "ntsc" ? "NTSC" : "PAL");

export function viceRefusal(format: RunFormat | undefined): string | null {
  return format?.raced ? `${format.name} needs a C64 Ultimate or Ultimate 64 in turbo mode: VICE can't show it. Use Run ▸ On C64 Ultimate.` : null;
}

export function viceOutcome(reply: Pick<RunViceReply, "how" | "machine" | "forced">): string {
  const emulator = reply.machine === "xscpu64" ? "VICE's SuperCPU emulator (xscpu64)" : "VICE";
  const remark =
    reply.forced === "ntsc" || reply.forced === "pal"
      ? ` As ${standardName(reply.forced)}: this picture opens the borders for ${reply.forced === "ntsc" ? "an NTSC" : "a PAL"} C64.`
      : "";
  return reply.how.startsWith("Launched")
    ? `${emulator} is starting with the picture (its window opens in the background).${remark}`
    : `Sent to ${emulator}.${remark}`;
}

export function resetQuestion(address: string): Question {
  return {
    title: "Run on the C64 Ultimate?",
    text: `This resets the C64 Ultimate at ${address.trim()} and runs the picture. Whatever it is running now stops.`,
    ok: "Reset and run",
    danger: true,
  };
}

export function ultimateOutcome(format: RunFormat | undefined, address: string): string {
  const running = `Running on the Ultimate at ${address}.`;
  if (format?.raced) {
    const pal = format.video === "pal" ? " and System Mode PAL" : "";
    const wait = LONG_UNPACK.has(format.id)
      ? "the turbo’s 4 seconds of hold and a second and a half of unpacking"
      : "a few seconds’ turbo hold";
    return `${running} It needs Turbo Control set to the turbo registers${pal}; the picture appears after ${wait}.`;
  }
  if (format?.video === "ntsc" || format?.video === "pal") {
    return `${running} This picture opens the borders for ${standardName(format.video)}: with the Ultimate's System Mode set to the other, it says so on the screen.`;
  }
  return running;
}

export interface RunnerDeps {
  store: InterfaceStore;
  send: SendCommand;
  inTurn: RunInTurn;
  confirm(question: Question): Promise<boolean>;
  runPrefs(): RunPrefs;
  emit(name: string): void;
}

export type Runner = ReturnType<typeof createRunner>;

export function createRunner(deps: RunnerDeps) {
  const { store } = deps;
  const format = () => {
    const doc = store.get().doc;
    return doc ? store.formatInfo(doc.settings.format) : undefined;
  };

  /** Runs one command in the chain with the busy state shown; gives the reply, or says the failure. */
  async function inChain<T>(job: () => Promise<T>, failure: string): Promise<T | null> {
    store.startWork("run");
    try {
      return await deps.inTurn(job);
    } catch (error) {
      store.say(`${failure}: ${messageOf(error)}`, "error");
      return null;
    } finally {
      store.endWork("run");
    }
  }

  async function runInVice(): Promise<void> {
    const refusal = viceRefusal(format());
    if (refusal) {
      store.say(refusal, "error");
      return;
    }
    await store.placePendingPieces();
    store.say("Starting the picture in VICE…");
    const prefs = deps.runPrefs();
    const reply = await inChain(() => deps.send("run_vice", { ntsc: prefs.ntsc, vice: prefs.vice === "" ? null : prefs.vice }), "VICE");
    if (reply) store.say(viceOutcome(reply.json));
  }

  async function runOnUltimate(): Promise<void> {
    // The refusals come before the question: asking to reset a machine and then refusing is wrong.
    const shown = format();
    if (shown?.group === "supercpu") {
      store.say(NEEDS_SUPERCPU, "error");
      return;
    }
    const host = deps.runPrefs().host;
    const address = host.trim();
    if (address === "") {
      store.say(NO_ADDRESS, "error");
      deps.emit(PREFS_EVENT);
      return;
    }
    if (!(await deps.confirm(resetQuestion(address)))) return;
    await store.placePendingPieces();
    store.say(`Sending the picture to the Ultimate at ${address}…`);
    const reply = await inChain(() => deps.send("run_ultimate", { host }), "Ultimate");
    if (reply) store.say(ultimateOutcome(format(), address));
  }

  return { runInVice, runOnUltimate };
}
