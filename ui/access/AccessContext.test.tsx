// @vitest-environment jsdom
import "../../tests/support/dom";
import { afterAll, beforeAll, beforeEach, expect, it, vi } from "vitest";
import { act, render, renderHook } from "@testing-library/react";
import { startSettingsHost, type SettingsHost } from "../../tests/support/settings";
import { AccessProvider, useAccess, type AccessContextValue } from "./AccessContext";

let settings: SettingsHost;
beforeAll(async () => {
  settings = await startSettingsHost();
});
afterAll(async () => {
  await settings.host.stop();
});
beforeEach(async () => {
  await settings.clear();
});

function renderAccess() {
  return renderHook(() => useAccess(), { wrapper: AccessProvider });
}

it("fails outside an AccessProvider", () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  function Orphan() {
    useAccess();
    return null;
  }
  expect(() => render(<Orphan />)).toThrow(new Error("useAccess must be used within an AccessProvider"));
  vi.mocked(console.error).mockRestore();
});

it("starts without a grant, grants and revokes, and keeps one record while nothing changes", () => {
  const { result, rerender } = renderAccess();
  const first: AccessContextValue = result.current;
  expect(first.isAccessGranted).toBe(false);
  expect(first.accessPasswordEnabled).toBe(true);
  rerender();
  expect(result.current).toBe(first);
  act(() => result.current.grantAccess());
  expect(result.current.isAccessGranted).toBe(true);
  act(() => result.current.revokeAccess());
  expect(result.current.isAccessGranted).toBe(false);
});

it("grants at once when the protection is off and keeps the grant when it is switched back on", async () => {
  const { result } = renderAccess();
  await settings.write("access_password_enabled", "false");
  await act(() => result.current.checkAndApplyAccessSetting());
  expect(result.current).toMatchObject({ accessPasswordEnabled: false, isAccessGranted: true });
  await settings.write("access_password_enabled", "true");
  await act(() => result.current.checkAndApplyAccessSetting());
  expect(result.current).toMatchObject({ accessPasswordEnabled: true, isAccessGranted: true });
  act(() => result.current.revokeAccess());
  await act(() => result.current.checkAndApplyAccessSetting());
  expect(result.current.isAccessGranted).toBe(false);
});

it("ignores a failing read of the setting", async () => {
  const { result } = renderAccess();
  await settings.write("access_password_enabled", "false");
  await act(() => result.current.checkAndApplyAccessSetting());
  const errors = vi.spyOn(console, "error").mockImplementation(() => {});
  await settings.db.execute("ALTER TABLE company_settings RENAME TO company_settings_away");
  try {
    await act(() => result.current.checkAndApplyAccessSetting());
    act(() => result.current.revokeAccess());
    await act(() => result.current.checkAndApplyAccessSetting());
  } finally {
    await settings.db.execute("ALTER TABLE company_settings_away RENAME TO company_settings");
    errors.mockRestore();
  }
  expect(result.current).toMatchObject({ accessPasswordEnabled: false, isAccessGranted: false });
});
