// One module of the interface, bundled for a bare page: its exports on a global object, so that a
// browser test can drive a part of the page on its own.

import { build } from "vite";

export async function bundleModule(entry: string, name: string): Promise<string> {
  const out = await build({
    configFile: false,
    logLevel: "silent",
    build: { write: false, minify: false, lib: { entry, name, formats: ["iife"], fileName: name } },
  });
  const result = (Array.isArray(out) ? out[0] : out) as { output: { type: string; code?: string }[] };
  const chunk = result.output.find((o) => o.type === "chunk");
  if (!chunk?.code) throw new Error(`bundling ${entry} gave no code`);
  return chunk.code;
}
