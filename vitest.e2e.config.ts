import { defineConfig } from "vitest/config";
import { SETUP_BOUNDS, SETUP_BOUNDS_TOTAL } from "./tests/support/setupSteps";

// What a journey itself may take once its page is open, on a loaded machine.
const JOURNEY_WORK = 120_000;

// Journeys in real headless Chromium against the real host in browser mode. The runner's own
// time-outs sit above the bounds of the set-up steps (tests/support/setupSteps.ts), so a set-up that
// does not finish fails with the message of its step: a hook may run every step, a test opens its
// page and may unlock it. `expect.poll` waits for what the page shows as long as Playwright's own
// waits do (30 s), not the runner's 1 s. Each file starts its own host, browser and folders, so two
// files run side by side: the journeys mostly wait on the browser and the host, not on a core.
export default defineConfig({
  test: {
    include: ["tests/e2e/**/*.test.ts"],
    environment: "node",
    testTimeout: SETUP_BOUNDS["first page"] + SETUP_BOUNDS["test page"] + SETUP_BOUNDS.unlock + JOURNEY_WORK,
    hookTimeout: SETUP_BOUNDS_TOTAL + JOURNEY_WORK,
    maxWorkers: 2,
    minWorkers: 1,
    expect: { poll: { timeout: 30_000 } },
    env: { TZ: "Africa/Tunis" },
  },
});
