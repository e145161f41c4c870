// One started set-up for a file of journeys: the real host with its scripted dialogs in a
// temporary folder (or with none, the page answering its own dialogs), headless Chromium and the
// file's test page bundled, started together; then pages opened on the host's origin with their
// console errors and alerts collected.
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { launchBrowser, openApp } from "./browser";
import { startHost, type TestHost } from "./host";
import { bundleTestPage, openTestPage, type TestPageBundle } from "./testPage";

export type DialogRecord = Record<string, unknown>;

export interface Journey {
  host: TestHost;
  browser: Browser;
  bundle: TestPageBundle;
  // The file's own temporary folder, removed by `stop`.
  folder: string;
  // Replaces the answers the host's next dialogs take, in order ({"dialog": kind, "answer": …}).
  answer: (...answers: unknown[]) => void;
  // Every dialog the host raised, oldest first.
  dialogs: () => DialogRecord[];
  lastDialog: () => DialogRecord | undefined;
  stop: () => Promise<void>;
}

export interface JourneyOptions {
  // More environment for the host (the dialog script is set unless `pageDialogs`).
  env?: Record<string, string>;
  // Browser mode as a user without a display meets it: no dialog script and no display, so the
  // page answers its dialogs itself (in-page boxes, downloads, the browser's file chooser).
  pageDialogs?: boolean;
  // Runs in the temporary folder before the host starts (files the host reads at start).
  prepare?: (folder: string) => Record<string, string> | void;
}

export async function startJourney(pageEntry: string, options: JourneyOptions = {}): Promise<Journey> {
  const folder = mkdtempSync(join(tmpdir(), "velmora-journey-"));
  const script = join(folder, "dialogs.json");
  writeFileSync(script, "[]");
  const prepared = options.prepare?.(folder) ?? {};
  const dialogEnv: Record<string, string> = options.pageDialogs
    ? { VELMORA_DIALOG_SCRIPT: "", DISPLAY: "", WAYLAND_DISPLAY: "" }
    : { VELMORA_DIALOG_SCRIPT: script };
  const [hostStart, browserStart, bundled] = await Promise.allSettled([
    startHost({ env: { ...options.env, ...prepared, ...dialogEnv } }),
    launchBrowser(),
    bundleTestPage(pageEntry),
  ]);
  if (hostStart.status === "rejected" || browserStart.status === "rejected" || bundled.status === "rejected") {
    // A failed step leaves nothing of the others running; its own message names it.
    if (browserStart.status === "fulfilled") await browserStart.value.close();
    if (hostStart.status === "fulfilled") await hostStart.value.stop();
    rmSync(folder, { recursive: true, force: true });
    throw [hostStart, browserStart, bundled].find((step) => step.status === "rejected")?.reason;
  }
  const [host, browser, bundle] = [hostStart.value, browserStart.value, bundled.value];
  const dialogs = (): DialogRecord[] => {
    const log = `${script}.log`;
    if (!existsSync(log)) return [];
    return readFileSync(log, "utf8")
      .split("\n")
      .filter((line) => line.trim() !== "")
      .map((line) => JSON.parse(line) as DialogRecord);
  };
  return {
    host,
    browser,
    bundle,
    folder,
    answer: (...answers) => writeFileSync(script, JSON.stringify(answers)),
    dialogs,
    lastDialog: () => dialogs().at(-1),
    stop: async () => {
      await browser.close();
      await host.stop();
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

// Answers of the host's confirm dialog, in order.
export const confirmAnswers = (...answers: boolean[]) => answers.map((answer) => ({ dialog: "confirm", answer }));

export interface JourneyPage {
  page: Page;
  // Console and page errors.
  errors: string[];
  // The browser's own alert boxes, each accepted (the application raises none).
  alerts: string[];
  // The texts of the message boxes the page asked of the host since it opened, oldest first.
  messages: () => string[];
}

// Opens a test page (`path` under the host's origin, e.g. "/__test/depenses.html"), on the
// journey's host or on another one the file started (a second start over other data).
export async function openJourneyPage(journey: Journey, path: string, host: TestHost = journey.host): Promise<JourneyPage> {
  const { page, errors } = await openApp(journey.browser, host.url);
  const alerts: string[] = [];
  page.on("dialog", (dialog) => {
    alerts.push(dialog.message());
    void dialog.accept();
  });
  const earlier = journey.dialogs().length;
  const messages = () =>
    journey
      .dialogs()
      .slice(earlier)
      .filter((record) => record.dialog === "message")
      .map((record) => String(record.message));
  await openTestPage(page, host.url, path, journey.bundle, errors);
  return { page, errors, alerts, messages };
}

// The checks every test page exposes on its window (tests/e2e/pages/testPageRoot.tsx).
export interface PageChecks {
  rows: (text: string, params?: unknown[]) => Promise<Record<string, unknown>[]>;
  execute: (text: string, params?: unknown[]) => Promise<unknown>;
  treasuryViolations: () => Promise<string[]>;
  stockViolations: () => Promise<string[]>;
  violations: () => Promise<string[]>;
}

export function pageChecks(page: Page): PageChecks {
  const call = <T>(name: keyof PageChecks, args: unknown[]) =>
    page.evaluate(
      ([fn, values]) => (window as unknown as Record<string, (...given: unknown[]) => Promise<unknown>>)[fn](...values),
      [name, args] as const,
    ) as Promise<T>;
  return {
    rows: (text, params = []) => call("rows", [text, params]),
    execute: (text, params = []) => call("execute", [text, params]),
    treasuryViolations: () => call("treasuryViolations", []),
    stockViolations: () => call("stockViolations", []),
    violations: () => call("violations", []),
  };
}
