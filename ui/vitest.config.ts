import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["test/unit/**/*.test.ts"],
    environment: "node",
    // Timed by hand (npm run bench), never by the tests.
    benchmark: { include: ["bench/**/*.bench.ts"] },
  },
});
