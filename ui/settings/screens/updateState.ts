// The state of the update section and its transitions. An event that does not belong to the
// current state (an answer that comes late, a second click) leaves the state as it is.
import type { UpdateCheckResult, UpdateErrorCode, UpdateHandle, UpdateInstallResult } from "../services/updater";

export type CheckState = "idle" | "checking" | "up-to-date" | "available" | "downloading" | "done" | "error";

export interface UpdateState {
  checkState: CheckState;
  installedVersion: string;
  availableVersion: string | null;
  downloadPercent: number;
  lastChecked: Date | null;
  errorCode: UpdateErrorCode | null;
  errorMessage: string | null;
  pendingUpdate: UpdateHandle | null;
  restartFailed: boolean;
}

export const initialUpdateState: UpdateState = {
  checkState: "idle",
  installedVersion: "—",
  availableVersion: null,
  downloadPercent: 0,
  lastChecked: null,
  errorCode: null,
  errorMessage: null,
  pendingUpdate: null,
  restartFailed: false,
};

export type UpdateAction =
  | { type: "installed-version"; version: string }
  | { type: "check" }
  | { type: "checked"; result: UpdateCheckResult; at: Date }
  | { type: "install" }
  | { type: "progress"; percent: number }
  | { type: "install-ended"; result: UpdateInstallResult }
  | { type: "cancel" };

const noError = { errorCode: null, errorMessage: null } as const;

export function updateReducer(state: UpdateState, action: UpdateAction): UpdateState {
  const { checkState } = state;
  switch (action.type) {
    case "installed-version":
      return { ...state, installedVersion: action.version };
    case "check":
      if (checkState !== "idle" && checkState !== "up-to-date" && checkState !== "error") return state;
      return { ...state, ...noError, checkState: "checking", availableVersion: null, pendingUpdate: null };
    case "checked": {
      if (checkState !== "checking") return state;
      const { result, at } = action;
      if (result.status === "available") {
        return { ...state, checkState: "available", availableVersion: result.version, pendingUpdate: result.update, lastChecked: at };
      }
      if (result.status === "error") {
        return { ...state, checkState: "error", errorCode: result.code, errorMessage: result.message, lastChecked: at };
      }
      return { ...state, checkState: "up-to-date", lastChecked: at };
    }
    case "install":
      if (checkState !== "available" || !state.pendingUpdate) return state;
      return { ...state, ...noError, checkState: "downloading", downloadPercent: 0 };
    case "progress":
      return checkState === "downloading" ? { ...state, downloadPercent: action.percent } : state;
    case "install-ended": {
      if (checkState !== "downloading") return state;
      const { result } = action;
      if (result.ok) return { ...state, checkState: "done", restartFailed: result.restartFailed === true };
      return { ...state, checkState: "error", errorCode: result.code, errorMessage: result.message };
    }
    case "cancel":
      if (checkState !== "available") return state;
      return { ...state, checkState: "idle", availableVersion: null, pendingUpdate: null };
  }
}
