import { defineConfig } from "vitest/config";

// One browser at a time: the machine is shared, and each file starts its own.
export default defineConfig({
  test: {
    include: ["test/e2e/**/*.test.ts"],
    environment: "node",
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
