// @vitest-environment jsdom
import "../../../tests/support/dom";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { TYPED_YEAR_REFUSAL, toLocalIsoDate } from "../../data/dates";
import { DatePicker, type DatePickerProps } from "./DatePicker";
import { MONTH_NAMES } from "./months";

function setup(props: Partial<DatePickerProps> = {}) {
  const onChange = vi.fn();
  const user = userEvent.setup();
  const view = render(<DatePicker value="" onChange={onChange} id="date" {...props} />);
  const trigger = () => view.container.querySelector<HTMLButtonElement>("#date")!;
  return { onChange, user, trigger, ...view };
}

const caption = () => screen.getByRole("button", { name: "Choisir mois et année" });
const day = (iso: string) => document.querySelector<HTMLButtonElement>(`[data-day="${iso}"] button`)!;
const selectedDays = () => document.querySelectorAll("[data-selected]");

describe("DatePicker", () => {
  it.each([
    ["", "jj/mm/aaaa", false],
    ["  2024-03-05  ", "05/03/2024", true],
    ["05/03/2024", "jj/mm/aaaa", false],
    ["2024-03-05 10:00:00", "jj/mm/aaaa", false],
  ])("value %j shows %s", async (value, shown, isDate) => {
    const { trigger, user } = setup({ value });
    expect(trigger().textContent).toBe(shown);
    expect(trigger().querySelector(".text-muted-foreground") !== null).toBe(!isDate);
    await user.click(trigger());
    const today = new Date();
    const expectedCaption = isDate ? "Mars 2024" : `${MONTH_NAMES[today.getMonth()]} ${today.getFullYear()}`;
    expect(caption().textContent).toBe(expectedCaption);
    expect(selectedDays()).toHaveLength(isDate ? 1 : 0);
  });

  it("shows the caller's placeholder", () => {
    const { trigger } = setup({ placeholder: "Aucune date" });
    expect(trigger().textContent).toBe("Aucune date");
  });

  it("gives the chosen day as stored text and closes; the selected day changes nothing", async () => {
    const { trigger, user, onChange } = setup({ value: "2024-03-05" });
    await user.click(trigger());
    await user.click(day("2024-03-05"));
    expect(onChange).not.toHaveBeenCalled();
    expect(caption()).toBeTruthy();
    await user.click(day("2024-02-26")); // a day of the previous month completing the first week
    expect(onChange).toHaveBeenCalledWith("2024-02-26");
    expect(screen.queryByRole("button", { name: "Choisir mois et année" })).toBeNull();
  });

  it("offers today always and clear only when allowed", async () => {
    const first = setup({ value: "2024-03-05" });
    await first.user.click(first.trigger());
    await first.user.click(screen.getByRole("button", { name: "Aujourd'hui" }));
    expect(first.onChange).toHaveBeenLastCalledWith(toLocalIsoDate(new Date()));
    await first.user.click(first.trigger());
    await first.user.click(screen.getByRole("button", { name: "Effacer" }));
    expect(first.onChange).toHaveBeenLastCalledWith("");
    first.unmount();

    const second = setup({ value: "2024-03-05", allowClear: false });
    await second.user.click(second.trigger());
    expect(screen.getByRole("button", { name: "Aujourd'hui" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Effacer" })).toBeNull();
  });

  it("keeps the value when browsing months and reopens in the day grid on the month last shown", async () => {
    const { trigger, user, onChange } = setup({ value: "2024-03-05" });
    await user.click(trigger());
    await user.click(screen.getByRole("button", { name: "Mois suivant" }));
    await user.click(screen.getByRole("button", { name: "Mois suivant" }));
    await user.click(screen.getByRole("button", { name: "Mois précédent" }));
    expect(caption().textContent).toBe("Avril 2024");
    await user.click(caption());
    expect(screen.getByText("Choisir mois et année")).toBeTruthy();
    await user.keyboard("{Escape}");
    expect(onChange).not.toHaveBeenCalled();
    await user.click(trigger());
    expect(caption().textContent).toBe("Avril 2024");
    expect(day("2024-04-15")).toBeTruthy();
  });

  it("shows no month and picks no day outside the years the year field takes", async () => {
    const last = setup({ value: "2099-12-31" });
    await last.user.click(last.trigger());
    const next = screen.getByRole("button", { name: "Mois suivant" }) as HTMLButtonElement;
    expect(next.disabled).toBe(true);
    await last.user.click(next);
    expect(caption().textContent).toBe("Décembre 2099");
    // No day of January 2100 completes the last week, nor is reached by keyboard.
    expect(day("2100-01-01")).toBeNull();
    await last.user.click(day("2099-12-31"));
    await last.user.keyboard("{ArrowRight}{Enter}");
    expect(last.onChange).not.toHaveBeenCalled();
    expect(caption().textContent).toBe("Décembre 2099");
    last.unmount();

    const first = setup({ value: "1900-01-01" });
    await first.user.click(first.trigger());
    expect((screen.getByRole("button", { name: "Mois précédent" }) as HTMLButtonElement).disabled).toBe(true);
    await first.user.click(day("1900-01-01"));
    await first.user.keyboard("{ArrowLeft}{Enter}");
    expect(first.onChange).not.toHaveBeenCalled();
    expect(caption().textContent).toBe("Janvier 1900");
  });

  it("follows a new stored value and keeps its month when the value becomes empty", async () => {
    const user = userEvent.setup();
    function Harness() {
      const [value, setValue] = useState("2024-03-05");
      return (
        <>
          <DatePicker value={value} onChange={setValue} id="date" />
          <button onClick={() => setValue("2025-11-20")}>later</button>
          <button onClick={() => setValue("")}>none</button>
        </>
      );
    }
    const { container } = render(<Harness />);
    await user.click(screen.getByRole("button", { name: "later" }));
    await user.click(screen.getByRole("button", { name: "none" }));
    await user.click(container.querySelector("#date")!);
    expect(caption().textContent).toBe("Novembre 2025");
  });
});

describe("month and year chooser", () => {
  async function openChooser(value = "2024-03-05") {
    const onSubmit = vi.fn((event: { preventDefault(): void }) => event.preventDefault());
    const onChange = vi.fn();
    const user = userEvent.setup();
    render(
      <form onSubmit={onSubmit}>
        <DatePicker value={value} onChange={onChange} id="date" />
      </form>,
    );
    await user.click(document.querySelector<HTMLButtonElement>("#date")!);
    await user.click(caption());
    const year = screen.getByRole("textbox", { name: "Année" }) as HTMLInputElement;
    return { user, year, onSubmit, onChange };
  }

  it("labels the months with their first three letters, June and July alike", async () => {
    await openChooser();
    const grid = screen.getByRole("button", { name: "Jan" }).parentElement!;
    expect(within(grid).getAllByRole("button").map((b) => b.textContent)).toEqual([
      "Jan", "Fév", "Mar", "Avr", "Mai", "Jui", "Jui", "Aoû", "Sep", "Oct", "Nov", "Déc",
    ]);
    expect(within(grid).getByRole("button", { name: "Mar" }).getAttribute("aria-pressed")).toBe("true");
  });

  it.each([
    ["abc", "{Tab}", "2024", null],
    ["2031x", "{Enter}", "2031", null],
    ["  1999", "{Tab}", "1999", null],
    ["0", "{Tab}", "2024", null],
    ["-5", "{Enter}", "2024", null],
    ["26", "{Enter}", "2026", null],
    ["31/12/2026", "{Tab}", "2031", null],
    ["1899", "{Tab}", "2024", TYPED_YEAR_REFUSAL],
    ["2100", "{Enter}", "2024", TYPED_YEAR_REFUSAL],
  ])("reads the typed year %j on %s as %s", async (typed, key, expected, refusal) => {
    const { user, year, onSubmit } = await openChooser();
    await user.clear(year);
    await user.type(year, typed);
    await user.keyboard(key);
    expect(year.value).toBe(expected);
    expect(screen.queryByRole("alert")?.textContent ?? null).toBe(refusal);
    expect(year.getAttribute("aria-invalid")).toBe(refusal === null ? null : "true");
    expect(onSubmit).not.toHaveBeenCalled();
  });

  it("takes a year typed short as this century up to the chosen day", async () => {
    const { user, year, onChange } = await openChooser();
    await user.clear(year);
    await user.type(year, "26");
    await user.click(screen.getByRole("button", { name: "Déc" }));
    expect(caption().textContent).toBe("Décembre 2026");
    await user.click(day("2026-12-31"));
    expect(onChange).toHaveBeenCalledWith("2026-12-31");
  });

  it("drops the refusal once the year is typed again or stepped", async () => {
    const { user, year } = await openChooser();
    await user.clear(year);
    await user.type(year, "1800{Enter}");
    expect(screen.getByRole("alert").textContent).toBe(TYPED_YEAR_REFUSAL);
    await user.type(year, "5");
    expect(screen.queryByRole("alert")).toBeNull();
    await user.keyboard("{Enter}");
    expect(screen.getByRole("alert")).toBeTruthy();
    await user.keyboard("{ArrowUp}");
    expect(year.value).toBe("2025");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("steps the year with the arrow keys and buttons, then shows the chosen month without choosing a day", async () => {
    const { user, year, onChange } = await openChooser();
    await user.click(year);
    await user.keyboard("{ArrowUp}{ArrowUp}{ArrowDown}");
    expect(year.value).toBe("2025");
    const [previousYear] = screen.getAllByRole("button", { name: "Année précédente" });
    await user.click(previousYear);
    expect(year.value).toBe("2024");
    await user.click(screen.getAllByRole("button", { name: "Année suivante" })[0]);
    await user.click(screen.getByRole("button", { name: "Fév" }));
    expect(caption().textContent).toBe("Février 2025");
    expect(day("2025-02-14")).toBeTruthy();
    expect(onChange).not.toHaveBeenCalled();
  });

  it.each([
    ["2099-06-15", "2099", "Année suivante", "{ArrowUp}"],
    ["1900-06-15", "1900", "Année précédente", "{ArrowDown}"],
  ])("from %s, stays in %s, the years the field takes: %s and %s stop there", async (value, bound, name, key) => {
    const { user, year } = await openChooser(value);
    for (const button of screen.getAllByRole("button", { name })) {
      expect((button as HTMLButtonElement).disabled).toBe(true);
      await user.click(button);
    }
    await user.click(year);
    await user.keyboard(key);
    expect(year.value).toBe(bound);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("names its popover after what it shows: the calendar, then the chooser", async () => {
    const { user } = await openChooser();
    expect(screen.getByRole("dialog", { name: "Choisir mois et année" })).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Retour au calendrier" }));
    expect(screen.getByRole("dialog", { name: "Calendrier" })).toBeTruthy();
  });

  it("returns to the day grid unchanged with the back button", async () => {
    const { user } = await openChooser();
    await user.click(screen.getByRole("button", { name: "Retour au calendrier" }));
    expect(caption().textContent).toBe("Mars 2024");
  });
});
