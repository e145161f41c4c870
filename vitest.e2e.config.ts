import { defineConfig } from "vitest/config";

// Journeys in real headless Chromium against the real host in browser mode.
export default defineConfig({
  test: {
    include: ["tests/e2e/**/*.test.ts"],
    environment: "node",
    testTimeout: 120000,
    hookTimeout: 60000,
    fileParallelism: false,
    env: { TZ: "Africa/Tunis" },
  },
});
