// @vitest-environment jsdom
// A windowed list read again (new criteria, or after an action) whose answer is slow says that it
// loads once a moment has passed, never gives the earlier count as the current one, and takes no
// click or key on rows that are not those of the criteria in force. A quick answer is drawn without
// any of that. The source's answers are held by the test and the moment is a faked clock, so
// nothing here waits on the machine.
import "../../tests/support/dom";
import { useState, type ReactElement } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ListSource } from "../data/listQuery";
import { LongTableBody, type LongTableBodyProps } from "./longTable";
import { RELOAD_NOTICE_MS, useListSource, type ListWait, type WindowedRows } from "./useListSource";

// A list of names whose every read waits for `gate.open` while it is shut; `reads` counts the
// summaries asked (one for each time the list is read).
function namesSource(names: string[], gate: Gate = openGate(), reads = { count: 0 }): ListSource<string> {
  return {
    summary: async () => {
      reads.count++;
      await gate.wait();
      if (gate.failure) throw new Error(gate.failure);
      return { count: names.length, figures: undefined };
    },
    rows: async (offset, limit) => {
      await gate.wait();
      return names.slice(offset, offset + limit);
    },
    widest: async () => [],
  };
}

interface Gate {
  wait: () => Promise<void>;
  shut: () => void;
  open: () => void;
  failure?: string;
}

function openGate(): Gate {
  let opened: Promise<void> = Promise.resolve();
  let release = () => {};
  return {
    wait: () => opened,
    shut() {
      opened = new Promise((resolve) => (release = resolve));
    },
    open: () => release(),
  };
}

function shutGate(): Gate {
  const gate = openGate();
  gate.shut();
  return gate;
}

type Shows = LongTableBodyProps<string>["reloadShows"];

function NameList({ source, reloadShows, opened, wait }: { source: ListSource<string> | null; reloadShows: Shows; opened: string[]; wait?: ListWait }) {
  const { list, summary, failure, loading, reload } = useListSource(source, "names", wait);
  return (
    <>
      <table>
        <LongTableBody
          list={list}
          rowKey={(name) => name}
          renderRow={(name, _index, rowProps) => (
            <tr {...rowProps}>
              <td>{name}</td>
              <td>
                <button type="button" onClick={() => opened.push(name)}>{`Ouvrir ${name}`}</button>
              </td>
            </tr>
          )}
          colSpan={2}
          failure={failure}
          onRetry={reload}
          loading={loading}
          emptyText="Aucun nom trouvé"
          reloadShows={reloadShows}
        />
      </table>
      {summary && <p>{`${summary.count} nom(s) trouvé(s)`}</p>}
      <button type="button" onClick={() => void reload()}>
        Relire
      </button>
    </>
  );
}

// The page around the list: its criteria, changed by a button; "Fermer" gives it none, as a
// closed dialog does.
function NamePage({ sources, reloadShows, opened, wait }: { sources: ListSource<string>[]; reloadShows: Shows; opened: string[]; wait?: ListWait }) {
  const [criteria, setCriteria] = useState(0);
  const [shown, setShown] = useState(true);
  return (
    <>
      <button type="button" onClick={() => setCriteria((current) => current + 1)}>
        Filtrer
      </button>
      <button type="button" onClick={() => setShown((current) => !current)}>
        {shown ? "Fermer" : "Ouvrir"}
      </button>
      <NameList source={shown ? sources[criteria] : null} reloadShows={reloadShows} opened={opened} wait={wait} />
    </>
  );
}

const body = () => document.querySelector("tbody")!;
// The text of each row drawn, the spacers left out.
const drawnNames = () => [...body().querySelectorAll("tr:not([aria-hidden])")].map((row) => (row as HTMLTableRowElement).cells[0].textContent);
const countLine = () => screen.queryByText(/nom\(s\) trouvé\(s\)$/)?.textContent ?? null;
const passing = (ms: number) => act(() => vi.advanceTimersByTime(ms));
// The held reads answer; their answers are drawn.
const answering = (gate: Gate) =>
  act(async () => {
    gate.open();
    await vi.advanceTimersByTimeAsync(0);
  });

const EARLIER = ["Alpha", "Bravo", "Charlie"];

// Renders `page` and waits for its first answer; from then on the clock is the test's. Only the
// reader's clock is faked: the renderer's scheduling stays real.
async function opening(page: ReactElement) {
  render(page);
  await screen.findByText("3 nom(s) trouvé(s)", {}, { timeout: 10_000 });
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
}

afterEach(() => {
  vi.useRealTimers();
});

describe("a windowed list read again", () => {
  it.each<{ shows: Shows; whileSlow: () => void }>([
    {
      shows: "loading text",
      whileSlow: () => expect(drawnNames()).toEqual(["Chargement…"]),
    },
    {
      shows: "dimmed rows",
      whileSlow: () => {
        expect(drawnNames()).toEqual(EARLIER);
        expect(body().className).toContain("opacity-50");
      },
    },
  ])("under new criteria answered slowly, says so with its $shows from a moment after the first change", async ({ shows, whileSlow }) => {
    const opened: string[] = [];
    const [first, second] = [shutGate(), shutGate()];
    await opening(<NamePage sources={[namesSource(EARLIER), namesSource(["Bravo", "Delta"], first), namesSource(["Delta"], second)]} reloadShows={shows} opened={opened} />);

    // Two changes in a row; the clock of the notice runs from the first.
    fireEvent.click(screen.getByRole("button", { name: "Filtrer" }));
    await passing(RELOAD_NOTICE_MS / 2);
    fireEvent.click(screen.getByRole("button", { name: "Filtrer" }));
    await passing(RELOAD_NOTICE_MS / 2 - 1);
    expect(drawnNames()).toEqual(EARLIER);
    expect(body().getAttribute("aria-busy")).toBeNull();
    expect(countLine()).toBe("3 nom(s) trouvé(s)");

    await passing(1);
    whileSlow();
    expect(body().getAttribute("aria-busy")).toBe("true");
    expect(countLine()).toBeNull();

    // The answer of the first change is not that of the criteria in force: the list still waits.
    await answering(first);
    whileSlow();
    expect(countLine()).toBeNull();

    await answering(second);
    expect(drawnNames()).toEqual(["Delta"]);
    expect(body().getAttribute("aria-busy")).toBeNull();
    expect(body().className).not.toContain("opacity-50");
    expect(countLine()).toBe("1 nom(s) trouvé(s)");
  });

  it("takes no click and no key on the dimmed rows of the earlier criteria, and acts on the rows that come", async () => {
    const opened: string[] = [];
    const held = shutGate();
    await opening(<NamePage sources={[namesSource(EARLIER), namesSource(["Bravo", "Delta"], held)]} reloadShows="dimmed rows" opened={opened} />);

    fireEvent.click(screen.getByRole("button", { name: "Filtrer" }));
    await passing(RELOAD_NOTICE_MS);
    expect(drawnNames()).toEqual(EARLIER);
    // The notice is shown: the user's clicks and keys go on at the real pace.
    vi.useRealTimers();
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Ouvrir Alpha" }));
    screen.getByRole("button", { name: "Ouvrir Bravo" }).focus();
    await user.keyboard("{Enter}");
    await user.keyboard(" ");
    expect(opened).toEqual([]);

    act(() => held.open());
    await screen.findByText("2 nom(s) trouvé(s)");
    expect(drawnNames()).toEqual(["Bravo", "Delta"]);
    screen.getByRole("button", { name: "Ouvrir Delta" }).focus();
    await user.keyboard("{Enter}");
    await user.click(screen.getByRole("button", { name: "Ouvrir Bravo" }));
    expect(opened).toEqual(["Delta", "Bravo"]);
  });

  it("reads no window for the new criteria into the rows of the earlier ones while their answer is awaited", async () => {
    const named = (prefix: string) => Array.from({ length: 300 }, (_, index) => `${prefix} ${index}`);
    const held = shutGate();
    let seen: WindowedRows<string> | null = null;
    function Probe({ source }: { source: ListSource<string> }) {
      const { list, summary } = useListSource(source, "names");
      seen = list;
      return summary && <p>{`${summary.count} nom(s) trouvé(s)`}</p>;
    }
    // The new criteria's count is slow (it runs over every row); their rows come at once.
    const counted = namesSource(named("Nouveau"), held);
    const sources = [namesSource(named("Ancien")), { ...namesSource(named("Nouveau")), summary: counted.summary }];
    const { rerender } = render(<Probe source={sources[0]} />);
    await screen.findByText("300 nom(s) trouvé(s)");

    rerender(<Probe source={sources[1]} />);
    // Scrolled far while the new answer is awaited: the window is not read under the earlier count.
    act(() => seen!.need(250, 260));
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(seen!.rowAt(250)).toBeUndefined();

    act(() => held.open());
    await waitFor(() => expect(seen!.rowAt(0)).toBe("Nouveau 0"));
    act(() => seen!.need(250, 260));
    await waitFor(() => expect(seen!.rowAt(250)).toBe("Nouveau 250"));
  });

  it("read again after an action, draws a quick answer as it is, and says it loads while a slow one or a retry after a failure runs", async () => {
    const gate = openGate();
    await opening(<NamePage sources={[namesSource(EARLIER, gate)]} reloadShows="dimmed rows" opened={[]} />);

    // Answered within the moment: nothing changes on the screen, then or later.
    gate.shut();
    fireEvent.click(screen.getByRole("button", { name: "Relire" }));
    await passing(RELOAD_NOTICE_MS - 1);
    await answering(gate);
    await passing(10 * RELOAD_NOTICE_MS);
    expect(body().getAttribute("aria-busy")).toBeNull();
    expect(countLine()).toBe("3 nom(s) trouvé(s)");

    gate.shut();
    fireEvent.click(screen.getByRole("button", { name: "Relire" }));
    await passing(RELOAD_NOTICE_MS);
    expect(drawnNames()).toEqual(EARLIER);
    expect(body().getAttribute("aria-busy")).toBe("true");
    expect(countLine()).toBeNull();
    gate.failure = "Base de données verrouillée";
    await answering(gate);
    screen.getByText("Base de données verrouillée");
    expect(countLine()).toBeNull();

    gate.shut();
    gate.failure = undefined;
    fireEvent.click(screen.getByRole("button", { name: "Réessayer" }));
    await passing(RELOAD_NOTICE_MS);
    expect(drawnNames()).toEqual(["Chargement…"]);
    expect(screen.queryByText("Base de données verrouillée")).toBeNull();
    await answering(gate);
    expect(drawnNames()).toEqual(EARLIER);
    expect(countLine()).toBe("3 nom(s) trouvé(s)");
  });
});

describe("a windowed list that waits before it reads new criteria", () => {
  const WAIT: ListWait = { waitMs: RELOAD_NOTICE_MS };
  const click = (name: string) => fireEvent.click(screen.getByRole("button", { name }));
  const unmarked = (count: string) => {
    expect(drawnNames()).toEqual(EARLIER);
    expect(body().getAttribute("aria-busy")).toBeNull();
    expect(countLine()).toBe(count);
  };

  it("counts its wait toward the notice, reads only the criteria the changes settle on, and draws their answer at once", async () => {
    const [first, second] = [{ count: 0 }, { count: 0 }];
    const held = shutGate();
    await opening(
      <NamePage sources={[namesSource(EARLIER), namesSource(["Bravo"], openGate(), first), namesSource(["Delta"], held, second)]} reloadShows="loading text" opened={[]} wait={WAIT} />,
    );

    // Two changes in a row: the second restarts the wait, the notice runs from the first.
    click("Filtrer");
    await passing(RELOAD_NOTICE_MS / 2);
    click("Filtrer");
    await passing(RELOAD_NOTICE_MS / 2 - 1);
    unmarked("3 nom(s) trouvé(s)");

    await passing(1);
    expect(drawnNames()).toEqual(["Chargement…"]);
    expect(body().getAttribute("aria-busy")).toBe("true");
    expect(countLine()).toBeNull();
    expect([first.count, second.count]).toEqual([0, 0]);

    // The wait of the second change is over: only its criteria are read.
    await passing(RELOAD_NOTICE_MS / 2);
    expect([first.count, second.count]).toEqual([0, 1]);
    expect(countLine()).toBeNull();
    await answering(held);
    expect(drawnNames()).toEqual(["Delta"]);
    expect(body().getAttribute("aria-busy")).toBeNull();
    expect(countLine()).toBe("1 nom(s) trouvé(s)");
  });

  it.each<{ waitMs: number; quick: boolean }>([
    // The read starts as the notice runs out: the sign shows until the answer is drawn.
    { waitMs: RELOAD_NOTICE_MS, quick: false },
    // Read and answered within the moment: drawn with no sign at all.
    { waitMs: RELOAD_NOTICE_MS / 3, quick: true },
  ])("after a wait of $waitMs ms, shows the sign from the change's moment on only, and never once the answer is drawn", async ({ waitMs, quick }) => {
    const [held, reads] = [shutGate(), { count: 0 }];
    await opening(<NamePage sources={[namesSource(EARLIER), namesSource(["Delta"], held, reads)]} reloadShows="loading text" opened={[]} wait={{ waitMs }} />);

    click("Filtrer");
    await passing(waitMs - 1);
    unmarked("3 nom(s) trouvé(s)");
    expect(reads.count).toBe(0);
    // The read starts; a quick one is answered at once.
    await passing(1);
    expect(reads.count).toBe(1);
    if (quick) await answering(held);
    await passing(RELOAD_NOTICE_MS - waitMs);
    expect(drawnNames()).toEqual(quick ? ["Delta"] : ["Chargement…"]);
    expect(body().getAttribute("aria-busy")).toBe(quick ? null : "true");
    expect(countLine()).toBe(quick ? "1 nom(s) trouvé(s)" : null);

    await answering(held);
    await passing(10 * RELOAD_NOTICE_MS);
    expect(drawnNames()).toEqual(["Delta"]);
    expect(body().getAttribute("aria-busy")).toBeNull();
    expect(countLine()).toBe("1 nom(s) trouvé(s)");
  });

  it.each<{ waitOnOpening: boolean }>([{ waitOnOpening: false }, { waitOnOpening: true }])(
    "closed during its wait reads nothing; opened again with waitOnOpening $waitOnOpening, reads at once or after the wait",
    async ({ waitOnOpening }) => {
      const reads = { count: 0 };
      await opening(<NamePage sources={[namesSource(EARLIER), namesSource(["Delta"], openGate(), reads)]} reloadShows="loading text" opened={[]} wait={{ ...WAIT, waitOnOpening }} />);

      click("Filtrer");
      await passing(RELOAD_NOTICE_MS / 2);
      click("Fermer");
      await passing(10 * RELOAD_NOTICE_MS);
      expect(reads.count).toBe(0);

      click("Ouvrir");
      await act(() => vi.advanceTimersByTimeAsync(0));
      expect(reads.count).toBe(waitOnOpening ? 0 : 1);
      await act(() => vi.advanceTimersByTimeAsync(RELOAD_NOTICE_MS));
      expect(reads.count).toBe(1);
      expect(drawnNames()).toEqual(["Delta"]);
      expect(countLine()).toBe("1 nom(s) trouvé(s)");
    },
  );
});
