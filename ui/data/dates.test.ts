import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { TYPED_YEAR_REFUSAL, formatDate, formatDateTime, formatTime, parseStoredDate, readTypedYear, toLocalIsoDate } from "./dates";

// Node re-reads TZ whenever it is assigned, so each block runs in its own zone.
function inTimeZone(zone: string) {
  const previous = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = zone;
  });
  afterAll(() => {
    process.env.TZ = previous;
  });
}

describe.each(["Africa/Tunis", "UTC", "America/Los_Angeles"])("in %s", (zone) => {
  inTimeZone(zone);

  it("reads a calendar date as local midnight of that day", () => {
    const date = parseStoredDate("2024-03-05")!;
    expect([date.getFullYear(), date.getMonth(), date.getDate(), date.getHours(), date.getMinutes()]).toEqual([
      2024, 2, 5, 0, 0,
    ]);
    expect(formatDate("2024-03-05")).toBe("05/03/2024");
    expect(toLocalIsoDate(date)).toBe("2024-03-05");
  });

  it("reads zone-less date-time text as UTC", () => {
    const expected = Date.UTC(2024, 2, 5, 23, 30);
    expect(parseStoredDate("2024-03-05 23:30:00")?.getTime()).toBe(expected);
    expect(parseStoredDate("2024-03-05T23:30:00")?.getTime()).toBe(expected);
    expect(parseStoredDate(" 2024-03-05T23:30 ")?.getTime()).toBe(expected);
  });

  it("reads date-time text in the zone it names", () => {
    const expected = Date.UTC(2024, 2, 5, 8, 5);
    for (const text of [
      "2024-03-05T08:05:00Z",
      "2024-03-05t08:05:00z".replace("t", "T"),
      "2024-03-05T09:05:00+01:00",
      "2024-03-05T09:05:00+0100",
      "2024-03-05 03:05:00.000-05:00",
    ]) {
      expect(parseStoredDate(text)?.getTime(), text).toBe(expected);
    }
  });

  it.each([[undefined], [null], [""], ["   "], ["abc"], ["2024-02-30"], ["2024-13-01 10:00:00"], ["2024-03-05T25:00"]])(
    "shows %s as a dash",
    (value) => {
      expect(formatDate(value)).toBe("—");
      expect(formatTime(value)).toBe("—");
      expect(formatDateTime(value)).toBe("—");
    },
  );

  it("shows an invalid Date as a dash", () => {
    expect(formatDate(new Date(Number.NaN))).toBe("—");
  });

  it("pads days, months and hours", () => {
    const date = new Date(2024, 0, 2, 3, 4);
    expect(formatDate(date)).toBe("02/01/2024");
    expect(formatTime(date)).toBe("03:04");
    expect(formatDateTime(date)).toBe("02/01/2024 03:04");
    expect(toLocalIsoDate(date)).toBe("2024-01-02");
  });
});

describe("local display of UTC times", () => {
  describe("in UTC", () => {
    inTimeZone("UTC");
    it("shows the UTC clock", () => {
      expect(formatDateTime("2024-03-05T08:05:00Z")).toBe("05/03/2024 08:05");
      expect(formatDate("2024-03-05 23:30:00")).toBe("05/03/2024");
    });
  });

  describe("in Africa/Tunis (UTC+1)", () => {
    inTimeZone("Africa/Tunis");
    it("moves a late UTC time onto the next local day", () => {
      expect(formatDate("2024-03-05 23:30:00")).toBe("06/03/2024");
      expect(formatDateTime("2024-03-05 23:30:00")).toBe("06/03/2024 00:30");
    });

    it("takes today's local date when called without a date", () => {
      const before = new Date();
      const today = toLocalIsoDate();
      const after = new Date();
      expect([toLocalIsoDate(before), toLocalIsoDate(after)]).toContain(today);
    });
  });
});

describe("a year typed in a date", () => {
  const refused = { refusal: TYPED_YEAR_REFUSAL };
  it.each([
    ["26", { year: 2026 }],
    ["2026", { year: 2026 }],
    ["5", { year: 2005 }],
    ["05", { year: 2005 }],
    [" 26x", { year: 2026 }],
    ["31/12/2026", { year: 2031 }],
    ["1/2/26", { year: 2001 }],
    ["+26", { year: 2026 }],
    ["1900", { year: 1900 }],
    ["2099", { year: 2099 }],
    ["1899", refused],
    ["2100", refused],
    ["026", refused],
    ["0026", refused],
    ["99999999999999999999", refused],
    ["0", null],
    ["00", null],
    ["-5", null],
    ["abc", null],
    ["", null],
    ["  ", null],
  ])("%j reads as %j", (text, reading) => {
    expect(readTypedYear(text)).toEqual(reading);
  });
});
