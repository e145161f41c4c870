import { describe, expect, it } from "vitest";
import { movementLocalDate, movementTimestampFromDate, restampMovementDate } from "./movementTimestamp";

// The test run sets TZ=Africa/Tunis (UTC+1, no daylight saving).
describe("dated movement time stamps", () => {
  it("keep the chosen local day just after local midnight", () => {
    const justAfterMidnight = new Date(2024, 2, 5, 0, 30, 15);
    const stamp = movementTimestampFromDate("2024-03-05", justAfterMidnight);
    expect(stamp).toBe("2024-03-04T23:30:15");
    expect(movementLocalDate(stamp)).toBe("2024-03-05");
    expect(movementTimestampFromDate("2024-03-05", new Date(2024, 0, 1, 14, 0, 0))).toBe("2024-03-05T13:00:00");
  });

  it.each([
    ["2024-03-01T10:15:00", "2024-03-05", "2024-03-05T10:15:00"],
    ["2024-03-01 10:15:00", "2024-03-05", "2024-03-05T10:15:00"],
    ["2024-03-01T23:30:00", "2024-03-02", "2024-03-01T23:30:00"],
    ["2024-03-01", "2024-03-05", "2024-03-04T23:00:00"],
  ])("%s moved to %s is %s", (stamp, date, expected) => {
    expect(restampMovementDate(stamp, date)).toBe(expected);
  });

  it.each(["", "05/03/2024", "2024-02-30"])("refuses the date %j", (date) => {
    expect(() => movementTimestampFromDate(date)).toThrow("La date du mouvement est invalide.");
  });
});
