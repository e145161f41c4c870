// @vitest-environment jsdom
import { StrictMode, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import type { UpdateCheck } from "./startServices";
import { UPDATE_CHECK_DELAY_MS, useOneTimeUpdateCheck } from "./useOneTimeUpdateCheck";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const strict = ({ children }: { children: ReactNode }) => <StrictMode>{children}</StrictMode>;

function mount(check: UpdateCheck) {
  const onAvailable = vi.fn();
  const hook = renderHook(({ active }: { active: boolean }) => useOneTimeUpdateCheck(active, check, onAvailable), {
    initialProps: { active: false },
    wrapper: strict,
  });
  return { onAvailable, ...hook };
}

describe("useOneTimeUpdateCheck", () => {
  it("checks nothing while locked, then exactly once three seconds after unlocking", async () => {
    const check = vi.fn<UpdateCheck>().mockResolvedValue({ status: "available", version: "1.1.0" });
    const { onAvailable, rerender } = mount(check);
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(check).not.toHaveBeenCalled();

    rerender({ active: true });
    await act(() => vi.advanceTimersByTimeAsync(UPDATE_CHECK_DELAY_MS - 1));
    expect(check).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(check).toHaveBeenCalledTimes(1);
    expect(onAvailable).toHaveBeenCalledWith("1.1.0");

    // Never again in the run, whatever the flag does.
    rerender({ active: false });
    rerender({ active: true });
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(check).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["up to date", () => Promise.resolve({ status: "up-to-date" })],
    ["an error answer", () => Promise.resolve({ status: "error", code: "NO_INTERNET", message: "x" })],
    ["a rejection", () => Promise.reject(new Error("offline"))],
    ["a throw", () => {
      throw new Error("offline");
    }],
  ])("shows nothing for %s", async (_name, answer) => {
    const check = vi.fn(answer as UpdateCheck);
    const { onAvailable, rerender } = mount(check);
    rerender({ active: true });
    await act(() => vi.advanceTimersByTimeAsync(UPDATE_CHECK_DELAY_MS));
    expect(check).toHaveBeenCalledTimes(1);
    expect(onAvailable).not.toHaveBeenCalled();
  });

  it("drops the pending check when the root goes away first", async () => {
    const check = vi.fn<UpdateCheck>().mockResolvedValue({ status: "available", version: "1.1.0" });
    const { rerender, unmount } = mount(check);
    rerender({ active: true });
    await act(() => vi.advanceTimersByTimeAsync(UPDATE_CHECK_DELAY_MS - 1));
    unmount();
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(check).not.toHaveBeenCalled();
  });
});
