import { describe, expect, it } from "vitest";
import {
  NEGATIVE_NUMBER_REFUSAL,
  plainTypedAmount,
  plainTypedNumber,
  TYPED_NUMBER_REFUSAL,
  readTypedAmount,
  readTypedNumber,
  typedNumberRefusal,
  typedNumberUnfinished,
  WHOLE_NUMBER_REFUSAL,
} from "./typedNumber";

describe("a typed number", () => {
  it.each([
    ["12,5", 12.5],
    ["12.5", 12.5],
    ["2,5", 2.5],
    ["1 000,000", 1000],
    ["1 000,5", 1000.5],
    ["1 000.5", 1000.5],
    ["1\u00A0000,5", 1000.5],
    ["1\u2009000,5", 1000.5],
    ["1\u202F000,5", 1000.5],
    ["12 345 678,901", 12345678.901],
    ["1000,5", 1000.5],
    ["  7 ", 7],
    ["0,001", 0.001],
    ["007", 7],
    ["0", 0],
  ])("reads %j as %s", (text, value) => {
    expect(readTypedNumber(text)).toBe(value);
    expect(typedNumberRefusal(text)).toBeNull();
  });

  it.each([
    "1,2,3",
    "1.000,5",
    "1,000.5",
    "12..5",
    "12,",
    ",5",
    ".5",
    "12 34",
    "1 0000",
    "1000 000",
    "1 000,5 00",
    "12,5 0",
    "1e3",
    "0x10",
    "Infinity",
    "12 €",
    "douze",
    "+12",
    "--5",
    "5-",
    "٣",
    "9".repeat(400),
  ])("refuses %j", (text) => {
    expect(readTypedNumber(text)).toBeNull();
    expect(typedNumberRefusal(text)).toBe(TYPED_NUMBER_REFUSAL);
  });

  it("takes a leading minus only where the field allows negatives", () => {
    expect(readTypedNumber("-1 250,75", { negative: true })).toBe(-1250.75);
    expect(readTypedNumber("-1 250,75")).toBeNull();
    expect(typedNumberRefusal("-12,5")).toBe(NEGATIVE_NUMBER_REFUSAL);
    expect(Object.is(readTypedNumber("-0", { negative: true }), 0)).toBe(true);
    expect(typedNumberRefusal("-1,2,3", { negative: true })).toBe(TYPED_NUMBER_REFUSAL);
  });

  it.each([
    ["1 250,750", "1250.750"],
    [" 19,5 ", "19.5"],
    ["2500.750", "2500.750"],
    ["1\u202F000", "1000"],
    ["1,2,3", null],
    ["", null],
  ])("writes %j the plain way as %j", (text, plain) => {
    expect(plainTypedNumber(text)).toBe(plain);
  });

  it("is neither a number nor refused when blank", () => {
    for (const text of ["", "   ", "\u00A0"]) {
      expect(readTypedNumber(text)).toBeNull();
      expect(typedNumberRefusal(text)).toBeNull();
    }
  });

  it.each([
    ["12,", true],
    ["1 00", true],
    ["1 000 0", true],
    ["-", false],
    ["1,2,", false],
    ["1 0000", false],
    ["abc", false],
  ])("tells whether %j may still become a number as typing goes on (%s)", (text, unfinished) => {
    expect(typedNumberUnfinished(text)).toBe(unfinished);
  });

  it("lets a minus start a number where negatives are taken", () => {
    expect(typedNumberUnfinished("-", { negative: true })).toBe(true);
    expect(typedNumberUnfinished("-12,", { negative: true })).toBe(true);
  });
});

describe("a typed whole number", () => {
  const WHOLE = { whole: true };
  it.each([
    ["12", 12],
    ["1 000", 1000],
    ["1\u202F000", 1000],
    [" 007 ", 7],
    ["0", 0],
    ["123456", 123456],
  ])("reads %j as %s", (text, value) => {
    expect(readTypedNumber(text, WHOLE)).toBe(value);
    expect(typedNumberRefusal(text, WHOLE)).toBeNull();
  });

  it.each([
    ["12,5", WHOLE_NUMBER_REFUSAL],
    ["12.5", WHOLE_NUMBER_REFUSAL],
    ["1.000", WHOLE_NUMBER_REFUSAL],
    ["12,0", WHOLE_NUMBER_REFUSAL],
    ["1e3", WHOLE_NUMBER_REFUSAL],
    ["abc", WHOLE_NUMBER_REFUSAL],
    ["12 34", WHOLE_NUMBER_REFUSAL],
    ["9007199254740993", WHOLE_NUMBER_REFUSAL],
    ["-3", NEGATIVE_NUMBER_REFUSAL],
  ])("refuses %j", (text, refusal) => {
    expect(readTypedNumber(text, WHOLE)).toBeNull();
    expect(typedNumberRefusal(text, WHOLE)).toBe(refusal);
  });

  it("takes a minus where the field allows negatives, and waits on no decimal separator", () => {
    expect(readTypedNumber("-1 000", { whole: true, negative: true })).toBe(-1000);
    expect(typedNumberUnfinished("12,", WHOLE)).toBe(false);
    expect(typedNumberUnfinished("1 00", WHOLE)).toBe(true);
  });
});

describe("a typed amount", () => {
  it.each([
    ["0,0005", 0.001],
    ["0,0004", 0],
    ["1 000,4444", 1000.444],
    ["12,5", 12.5],
    ["2,0625", 2.063],
    ["-0,0005", -0.001],
    ["-0,0004", 0],
    ["", null],
    ["1,2,3", null],
  ])("reads %j to the millime as %s", (text, value) => {
    const read = readTypedAmount(text, { negative: true });
    expect(read).toBe(value);
    if (read !== null) expect(Object.is(read, -0)).toBe(false);
  });

  it.each([
    ["19,5", "19.5"],
    ["1 250,750", "1250.750"],
    ["0,0005", "0.001"],
    ["1 000,4444", "1000.444"],
    ["7", "7"],
    ["1.000,5", null],
    ["", null],
  ])("writes %j the plain way to the millime as %j", (text, plain) => {
    expect(plainTypedAmount(text)).toBe(plain);
  });
});
