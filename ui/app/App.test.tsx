// @vitest-environment jsdom
import "../../tests/support/dom";
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { StartOptions, TestHost } from "../../tests/support/host";
import { holdDatabase, type HeldDatabase } from "../data/testing/otherProgram";
import type { UpdateCheck } from "./startServices";
import { UPDATE_CHECK_DELAY_MS } from "./useOneTimeUpdateCheck";

// Password hashing and the start-up statements are slow on a busy machine. The page's timers are
// fake but keep pace with real time, so the host's answers come as they do; a test moves them a
// minute ahead at once to show that nothing waits on a timer, and reads the fake clock for when
// something happened.
const A_MINUTE = 60_000;
const moveAMinuteAhead = () => vi.advanceTimersByTimeAsync(A_MINUTE);

// The tests put a recording update check in place of the real one.
const updateCheck = vi.hoisted(() => ({ fn: null as null | ReturnType<typeof vi.fn> }));
vi.mock("./startServices", () => ({
  get UPDATE_CHECK() {
    return updateCheck.fn as unknown as UpdateCheck;
  },
  startBackgroundServices: () => {},
}));

let host: TestHost | undefined;
let keptFolder: string | undefined;
afterEach(async () => {
  vi.useRealTimers();
  await host?.stop();
  host = undefined;
  if (keptFolder) rmSync(keptFolder, { recursive: true, force: true });
  keptFolder = undefined;
  vi.restoreAllMocks();
});

// A page load: fresh modules (handles, start-up state, transport) on a host of its own.
async function startApp(prepare?: (host: TestHost) => void | Promise<void>, options: StartOptions = {}) {
  vi.resetModules();
  vi.useFakeTimers({ shouldAdvanceTime: true, toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
  const { startHost } = await import("../../tests/support/host");
  host = await startHost(options);
  await prepare?.(host);
  const { AccessProvider } = await import("../access");
  const { App } = await import("./App");
  render(
    <AccessProvider>
      <App />
    </AccessProvider>,
  );
}

describe("App", () => {
  it("shows the error screen for good when the database cannot be opened, never the lock or the sidebar", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    await startApp(({ dataDir }) => {
      mkdirSync(dataDir, { recursive: true });
      writeFileSync(join(dataDir, "gestion_commercial.db"), "ceci n'est pas une base de données ".repeat(200));
    });
    expect(screen.getByRole("heading", { name: "Chargement..." })).toBeTruthy();
    expect(screen.getByText("Initialisation de l'application")).toBeTruthy();

    const heading = await screen.findByRole("heading", { name: "Erreur" }, { timeout: 20000 });
    const message = heading.nextElementSibling!.textContent!;
    expect(message.startsWith("Erreur lors de l'initialisation de la base de données: ")).toBe(true);
    expect(message.length).toBeGreaterThan("Erreur lors de l'initialisation de la base de données: ".length);
    expect(errors.mock.calls.map((call) => call[0])).toEqual(
      expect.arrayContaining(["Failed to initialize database:", "Error details:"]),
    );

    await moveAMinuteAhead();
    expect(screen.getByRole("heading", { name: "Erreur" })).toBeTruthy();
    expect(screen.queryByLabelText("Mot de passe")).toBeNull();
    expect(screen.queryByRole("complementary")).toBeNull();
  });

  it("waits for a database another program holds, saying so, and starts once it is free", async () => {
    updateCheck.fn = null;
    vi.spyOn(console, "warn").mockImplementation(() => {});
    let held: HeldDatabase | undefined;
    try {
      // Another program made the file and keeps it locked, with its old journal.
      await startApp(async ({ dataDir }) => {
        mkdirSync(dataDir, { recursive: true });
        held = await holdDatabase(join(dataDir, "gestion_commercial.db"), ["CREATE TABLE held (a)", "BEGIN EXCLUSIVE"]);
      });
      const heading = await screen.findByRole("heading", { name: "Base de données occupée" }, { timeout: 30000 });
      const text = heading.parentElement!.textContent!;
      expect(text).toContain("est occupée par une autre opération ou un autre programme");
      expect(text).toContain("L'application réessaie d'elle-même et démarre dès que la base de données est libérée.");
      // However long the other program keeps it: the page keeps waiting, never the final error.
      await moveAMinuteAhead();
      expect(screen.queryByRole("heading", { name: "Erreur" })).toBeNull();
      expect(screen.getByRole("heading", { name: "Base de données occupée" })).toBeTruthy();

      await held!.release();
      held = undefined;
      await screen.findByLabelText("Mot de passe", undefined, { timeout: 60000 });
      expect(screen.queryByRole("heading", { name: "Base de données occupée" })).toBeNull();
    } finally {
      await held?.release();
    }
  }, 120000);

  it("opens the data layer, locks, checks for an update once after unlocking and shows its banner", async () => {
    const checkedAt: number[] = [];
    const check = vi.fn<UpdateCheck>(async () => {
      checkedAt.push(Date.now());
      return { status: "available", version: "1.0.9" };
    });
    updateCheck.fn = check;
    const logs = vi.spyOn(console, "log");
    await startApp();
    const field = await screen.findByLabelText("Mot de passe", undefined, { timeout: 20000 });
    expect(logs).toHaveBeenCalledWith("Application initialized successfully");
    // An ordinary start says nothing of a display that stopped.
    expect(screen.queryByRole("alert")).toBeNull();

    // However long the lock stays: no check.
    await moveAMinuteAhead();
    expect(check).not.toHaveBeenCalled();

    // The moment the lock leaves the page; the check's delay counts from the unlocking, which
    // comes no earlier.
    let unlockedAt: number | undefined;
    const lockGone = new MutationObserver(() => {
      if (!field.isConnected) unlockedAt ??= Date.now();
    });
    lockGone.observe(document.body, { childList: true, subtree: true });
    const user = userEvent.setup();
    await user.type(field, "4071{Enter}");
    await screen.findByRole("heading", { name: "Tableau de bord" }, { timeout: 20000 });
    lockGone.disconnect();
    expect(screen.getByRole("complementary")).toBeTruthy();

    const banner = await screen.findByRole("status", undefined, { timeout: 15000 });
    expect(banner.textContent).toContain("Nouvelle version 1.0.9 disponible.");
    expect(check).toHaveBeenCalledTimes(1);
    expect(checkedAt[0] - unlockedAt!).toBeGreaterThanOrEqual(UPDATE_CHECK_DELAY_MS);
    await moveAMinuteAhead();
    expect(check).toHaveBeenCalledTimes(1);
  }, 90000);

  it("goes straight from the waiting screen to the dashboard when the start-up password is off", async () => {
    updateCheck.fn = null;
    // A first page load creates the tables; the switches are then turned off for the next load.
    await startApp(undefined, { keepFolder: true });
    await screen.findByLabelText("Mot de passe", undefined, { timeout: 20000 });
    const { getDatabase } = await import("../data/handles");
    await getDatabase().execute("UPDATE company_settings SET value = 'false' WHERE key IN ('app_password_enabled', 'access_password_enabled')");
    const { cleanup } = await import("@testing-library/react");
    cleanup();
    const first = host!;
    await first.stop();
    keptFolder = first.home;
    await startApp(undefined, { home: first.home });
    await screen.findByRole("heading", { name: "Tableau de bord" }, { timeout: 20000 });
    expect(screen.queryByLabelText("Mot de passe")).toBeNull();
    // The modification protection is off too: access is granted, so "Accès" has its dot and
    // "Fermer accès" is absent.
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Utilitaires" }));
    await waitFor(() => expect(screen.getByTestId("access-granted-dot")).toBeTruthy());
    expect(screen.queryByRole("button", { name: "Fermer accès" })).toBeNull();
  }, 90000);

  it("tells over the lock screen that the display stopped and was restarted, when the window loaded the page again for it", async () => {
    updateCheck.fn = null;
    // The address at which the window loads its start page again once the web process drawing it ended.
    window.history.replaceState(null, "", "/index.html#web-process-ended");
    await startApp();
    const field = await screen.findByLabelText<HTMLInputElement>("Mot de passe", undefined, { timeout: 20000 });
    const notice = screen.getByRole("alert");
    expect(notice.textContent).toContain("L'affichage de l'application s'est arrêté et a été redémarré.");
    expect(notice.textContent).toContain(
      "Ce qui a été enregistré avant l'arrêt est conservé. Une opération en cours à ce moment-là peut ne pas avoir été enregistrée : vérifiez-la.",
    );
    // Taken out of the address, so that a later reload does not tell it again.
    expect(window.location.pathname + window.location.hash).toBe("/index.html");

    // Closing the notice leaves the lock screen as it was, the keyboard back on its field.
    const user = userEvent.setup();
    await user.type(field, "40");
    await user.click(within(notice).getByRole("button", { name: "Fermer" }));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByLabelText("Mot de passe")).toBe(field);
    expect(field.value).toBe("40");
    expect(document.activeElement).toBe(field);
  }, 90000);
});
