import { describe, expect, it } from "vitest";
import { TYPED_NUMBER_REFUSAL } from "../../data/typedNumber";
import { cinFieldText, emptyEmployeeForm, employeeInputFrom, parseSalaryBase } from "./employeeForm";

describe("the employee form", () => {
  it.each([
    ["1250,5", 1250.5],
    ["1250.5", 1250.5],
    ["1 250,5", 1250.5],
    [" 12abc", null],
    ["1,5,7", null],
    ["-3", 0],
    ["abc", null],
    ["", 0],
  ])("reads the salary text %j as %s", (text, expected) => {
    expect(parseSalaryBase(text)).toBe(expected);
  });

  it.each([
    ["12 34 56 78", "12345678"],
    ["123456789", "12345678"],
    ["A1b2-3", "123"],
  ])("keeps %j of a CIN as %j", (typed, kept) => {
    expect(cinFieldText(typed)).toBe(kept);
  });

  it("checks the CIN before the names", () => {
    const blank = emptyEmployeeForm();
    expect(employeeInputFrom({ ...blank, cin: "1234567" })).toEqual({ refusal: "Le CIN doit comporter exactement 8 chiffres." });
    expect(employeeInputFrom({ ...blank, cin: "12345678", first_name: " " })).toEqual({
      refusal: "Le prénom et le nom sont obligatoires.",
    });
    expect(employeeInputFrom({ ...blank, cin: "12345678", first_name: "Ali", last_name: "Ben", salary_base: "9,5" })).toMatchObject({
      input: { salary_base: 9.5, salary_period: "monthly", is_active: 1 },
    });
    expect(employeeInputFrom({ ...blank, cin: "12345678", first_name: "Ali", last_name: "Ben", salary_base: "1.250,5" })).toEqual({
      refusal: `Salaire de base : ${TYPED_NUMBER_REFUSAL}`,
    });
  });
});
