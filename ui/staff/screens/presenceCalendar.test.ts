import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { chooseMonth, fieldYear, shiftDay, yearFieldText } from "./presenceCalendar";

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
    ["9999", "9999"],
  ])("reads the year field %j as %s", (text, year) => {
    expect(fieldYear(text)).toBe(year);
  });

  it("combines a chosen month with the field's year, else the shown month's year", () => {
    expect(chooseMonth("02", "2023", "2024-05")).toBe("2023-02");
    expect(chooseMonth("02", "0999", "2024-05")).toBe("2024-02");
    expect(chooseMonth("11", "20", "2024-05")).toBe("2024-11");
  });
});
