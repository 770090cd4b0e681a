import { defineConfig } from "vitest/config";
import { siteHostDefine } from "./site_host.ts";

// One browser at a time: the machine is shared, and each file starts its own.
export default defineConfig({
  define: siteHostDefine(),
  test: {
    include: ["test/e2e/**/*.test.ts"],
    environment: "node",
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
