import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { TYPED_YEAR_REFUSAL } from "../../data/dates";
import { chooseMonth, fieldYear, leaveYearField, shiftDay, yearFieldText } from "./presenceCalendar";

describe("day navigation under Europe/Paris", () => {
  const previous = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = "Europe/Paris";
  });
  afterAll(() => {
    process.env.TZ = previous;
  });

  it.each([
    ["2024-03-30", 1, "2024-03-31"],
    ["2024-03-31", 1, "2024-04-01"],
    ["2024-04-01", -1, "2024-03-31"],
    ["2024-03-31", -1, "2024-03-30"],
    ["2024-10-27", 1, "2024-10-28"],
    ["2024-10-28", -1, "2024-10-27"],
    ["2024-02-28", 1, "2024-02-29"],
    ["2024-12-31", 1, "2025-01-01"],
    ["2025-01-01", -1, "2024-12-31"],
  ])("%s moved by %i is %s", (date, delta, expected) => {
    expect(shiftDay(date, delta)).toBe(expected);
  });
});

describe("the month and year controls", () => {
  it.each([
    ["20a24", "2024"],
    ["202456", "2024"],
    ["0999", "0999"],
  ])("keeps %j of the year as %j", (typed, kept) => {
    expect(yearFieldText(typed)).toBe(kept);
  });

  it.each([
    ["2024", "2024"],
    ["0999", null],
    ["999", null],
    ["26", null],
    ["2099", "2099"],
    ["1899", null],
    ["9999", null],
  ])("reads the year field %j as %s", (text, year) => {
    expect(fieldYear(text)).toBe(year);
  });

  it.each([
    ["26", "2026-05", null],
    ["5", "2005-05", null],
    ["2023", "2023-05", null],
    ["", "2024-05", null],
    ["0", "2024-05", null],
    ["026", "2024-05", TYPED_YEAR_REFUSAL],
    ["1899", "2024-05", TYPED_YEAR_REFUSAL],
  ])("leaving the year field at %j shows %s", (text, month, refusal) => {
    expect(leaveYearField(text, "2024-05")).toEqual({ month, refusal });
  });

  it("combines a chosen month with the field's year, else the shown month's year", () => {
    expect(chooseMonth("02", "2023", "2024-05")).toBe("2023-02");
    expect(chooseMonth("02", "0999", "2024-05")).toBe("2024-02");
    expect(chooseMonth("11", "20", "2024-05")).toBe("2024-11");
  });
});
