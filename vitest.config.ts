import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// Front-end tests: services run in Node against the real host (tests/support/host.ts);
// component tests opt into jsdom with a "@vitest-environment jsdom" comment. The host answers
// slowly on a loaded machine: `expect.poll` waits up to 15 s, as the testing library does
// (tests/support/vitest-setup.ts).
export default defineConfig({
  plugins: [react()],
  test: {
    include: ["ui/**/*.test.{ts,tsx}"],
    environment: "node",
    testTimeout: 30000,
    hookTimeout: 30000,
    env: { TZ: "Africa/Tunis" },
    expect: { poll: { timeout: 15_000 } },
    setupFiles: ["tests/support/vitest-setup.ts"],
  },
});
