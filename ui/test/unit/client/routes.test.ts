import { describe, expect, it } from "vitest";
import { COMMAND_ROUTES, goesThroughChain } from "../../../src/client/routes";
import { OFF_THREAD_COMMANDS } from "../../../src/client/command";

describe("the routes of the commands", () => {
  it("sends every document command of apply, the settings drain and the paints through the chain", () => {
    for (const name of ["new", "open_file", "undo", "redo", "goto", "recover", "fli_fit", "set_settings", "paint", "render", "refine"] as const) {
      expect(goesThroughChain(name), name).toBe(true);
    }
  });

  it("sends the start-up pair and the cheap queries directly, and off-thread commands never through the chain", () => {
    for (const name of ["init", "export_targets", "crt_signal", "dither_piece", "framed_preview", ...OFF_THREAD_COMMANDS] as const) {
      expect(goesThroughChain(name as never), name).toBe(false);
    }
  });

  it("names each command and sender at most once", () => {
    const keys = COMMAND_ROUTES.map((r) => `${r.command} ${r.chain}`);
    expect(new Set(keys).size).toBe(keys.length);
  });
});
