import { describe, expect, it } from "vitest";
import type { UpdateHandle } from "../services/updater";
import { initialUpdateState, updateReducer, type UpdateAction, type UpdateState } from "./updateState";

const handle: UpdateHandle = { rid: 1, currentVersion: "1.0.8", version: "1.1.0", date: null, notes: null, rawJson: {} };
const at = new Date(2025, 0, 15, 9, 30);
const found: UpdateAction = { type: "checked", result: { status: "available", version: "1.1.0", update: handle }, at };
const failed: UpdateAction = {
  type: "install-ended",
  result: { ok: false, code: "DOWNLOAD_FAILED", message: "Le téléchargement de la mise à jour a échoué. Veuillez réessayer." },
};
const run = (...actions: UpdateAction[]): UpdateState => actions.reduce(updateReducer, initialUpdateState);

describe("update section state", () => {
  it("checks, installs with progress and ends done", () => {
    const state = run({ type: "check" }, found, { type: "install" }, { type: "progress", percent: 40 });
    expect(state).toMatchObject({ checkState: "downloading", downloadPercent: 40, availableVersion: "1.1.0", lastChecked: at });
    expect(updateReducer(state, { type: "install-ended", result: { ok: true } })).toMatchObject({
      checkState: "done",
      restartFailed: false,
    });
    expect(updateReducer(state, { type: "install-ended", result: { ok: true, restartFailed: true } }).restartFailed).toBe(true);
  });

  it("keeps the new version shown after a failed installation and offers a new check", () => {
    const state = run({ type: "check" }, found, { type: "install" }, failed);
    expect(state).toMatchObject({ checkState: "error", errorCode: "DOWNLOAD_FAILED", availableVersion: "1.1.0" });
    expect(updateReducer(state, { type: "check" })).toMatchObject({
      checkState: "checking",
      errorCode: null,
      errorMessage: null,
      availableVersion: null,
      pendingUpdate: null,
    });
  });

  it("cancels back to idle with the last check time kept; a new check finds the version again", () => {
    const cancelled = run({ type: "check" }, found, { type: "cancel" });
    expect(cancelled).toMatchObject({ checkState: "idle", availableVersion: null, pendingUpdate: null, lastChecked: at });
    expect(run({ type: "check" }, found, { type: "cancel" }, { type: "check" }, found).checkState).toBe("available");
  });

  it("ignores what does not belong to the current state", () => {
    const idle = run();
    const upToDate = run({ type: "check" }, { type: "checked", result: { status: "up-to-date" }, at });
    const cases: [string, UpdateState, UpdateAction][] = [
      ["an answer without a check", idle, found],
      ["installing without a pending update", upToDate, { type: "install" }],
      ["a second check while checking", run({ type: "check" }), { type: "check" }],
      ["a check while downloading", run({ type: "check" }, found, { type: "install" }), { type: "check" }],
      ["progress outside a download", upToDate, { type: "progress", percent: 10 }],
      ["cancelling when nothing is offered", upToDate, { type: "cancel" }],
    ];
    for (const [name, state, action] of cases) expect(updateReducer(state, action), name).toBe(state);
  });
});
