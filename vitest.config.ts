import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// Front-end tests: services run in Node against the real host (tests/support/host.ts);
// component tests opt into jsdom with a "@vitest-environment jsdom" comment.
export default defineConfig({
  plugins: [react()],
  test: {
    include: ["ui/**/*.test.{ts,tsx}"],
    environment: "node",
    testTimeout: 30000,
    hookTimeout: 30000,
    env: { TZ: "Africa/Tunis" },
    setupFiles: ["tests/support/vitest-setup.ts"],
  },
});
