import { defineConfig } from "vitest/config";
import { siteHostDefine } from "./site_host.ts";

export default defineConfig({
  define: siteHostDefine(),
  test: {
    include: ["test/unit/**/*.test.ts"],
    environment: "node",
    // Timed by hand (npm run bench), never by the tests.
    benchmark: { include: ["bench/**/*.bench.ts"] },
  },
});
