import { describe, expect, it } from "vitest";
import { formatEmployeeName } from "./employeeName";
import { createEmployee, getEmployeeById, isCinInUse, listEmployees, updateEmployee, validateCin } from "./employees";
import { addEmployee, db, withStaffHost } from "../testing/fixture";
import { dumpRows } from "../../treasury/testing/fixture";

withStaffHost();

const CIN_MESSAGE = "Le CIN doit comporter exactement 8 chiffres.";

describe("validateCin", () => {
  it.each([
    ["12345678", null],
    [" 12345678 ", null],
    ["1234567", CIN_MESSAGE],
    ["123456789", CIN_MESSAGE],
    ["1234 5678", CIN_MESSAGE],
    ["1234567a", CIN_MESSAGE],
    ["", CIN_MESSAGE],
  ])("%j → %s", (cin, expected) => {
    expect(validateCin(cin)).toBe(expected);
  });
});

describe("formatEmployeeName", () => {
  it.each([
    ["Ali", "Ben Salah", "Ali Ben Salah"],
    ["  Ali ", " Ben   Salah  ", "Ali Ben Salah"],
    ["Ali\t", "\nBen", "Ali Ben"],
    ["", "Ben", "Ben"],
  ])("%j + %j → %j", (first, last, expected) => {
    expect(formatEmployeeName(first, last)).toBe(expected);
  });
});

describe("createEmployee", () => {
  it("stores the CIN trimmed, names as typed, missing texts empty and the period normalised", async () => {
    const id = await createEmployee({
      first_name: " Ali ",
      last_name: "Ben  Salah",
      cin: " 01234567 ",
      salary_base: 1250.5,
      salary_period: "weekly",
      hire_date: "2024-02-01",
      is_active: true,
    });
    expect(await getEmployeeById(id)).toEqual({
      id,
      first_name: " Ali ",
      last_name: "Ben  Salah",
      cin: "01234567",
      phone: "",
      email: "",
      address: "",
      position: "",
      salary_base: 1250.5,
      salary_period: "monthly",
      hire_date: "2024-02-01",
      is_active: 1,
    });
    expect(await getEmployeeById(id + 1000)).toBeNull();
  });

  it("refuses a malformed CIN and a CIN held by any employee, active or not, writing nothing", async () => {
    await addEmployee({ cin: "11112222", is_active: false });
    const before = await dumpRows(db);
    await expect(addEmployee({ cin: "1111222" })).rejects.toThrow(CIN_MESSAGE);
    await expect(addEmployee({ cin: " 11112222" })).rejects.toThrow("Ce CIN est déjà utilisé.");
    expect(await dumpRows(db)).toEqual(before);
  });

  it("lets only one of two simultaneous saves of one CIN through", async () => {
    const outcomes = await Promise.allSettled([addEmployee({ cin: "55556666" }), addEmployee({ cin: "55556666" })]);
    expect(outcomes.map((outcome) => outcome.status).sort()).toEqual(["fulfilled", "rejected"]);
    expect(await db.select("SELECT COUNT(*) AS n FROM employees WHERE cin = '55556666'")).toEqual([{ n: 1 }]);
  });
});

describe("updateEmployee", () => {
  it("merges the changes, keeps its own CIN and refuses another's", async () => {
    const id = await addEmployee({ cin: "22223333", salary_period: "daily", salary_base: 40 });
    await addEmployee({ cin: "44445555", is_active: 0 });
    await updateEmployee(id, { cin: "22223333", position: "Magasinier", is_active: false });
    expect(await getEmployeeById(id)).toMatchObject({
      cin: "22223333",
      position: "Magasinier",
      is_active: 0,
      salary_period: "daily",
      salary_base: 40,
    });
    await updateEmployee(id, { salary_period: "other", is_active: 1 });
    expect(await getEmployeeById(id)).toMatchObject({ salary_period: "monthly", is_active: 1, position: "Magasinier" });
    await expect(updateEmployee(id, { cin: "44445555" })).rejects.toThrow("Ce CIN est déjà utilisé.");
    await expect(updateEmployee(id, { cin: "4444" })).rejects.toThrow(CIN_MESSAGE);
    expect(await isCinInUse("22223333", id)).toBe(false);
    expect(await isCinInUse(" 22223333 ")).toBe(true);
  });

  it("refuses an unknown employee", async () => {
    await expect(updateEmployee(999_999, { position: "x" })).rejects.toThrow("Employé introuvable.");
  });
});

describe("listEmployees", () => {
  it("filters by activity and searches six columns with LIKE, in name order", async () => {
    await addEmployee({ first_name: "Sami", last_name: "TRABELSI", email: "SAMI@EXEMPLE.TN", cin: "90000001" });
    await addEmployee({ first_name: "Amel", last_name: "Ayari", phone: "98 765 432", cin: "90000002" });
    await addEmployee({ first_name: "Omar", last_name: "Zaied", position: "Gérant", cin: "90000003", is_active: 0 });
    const names = async (filters: Parameters<typeof listEmployees>[0]) =>
      (await listEmployees(filters)).map((row) => row.last_name);
    expect(await names({})).toEqual(["Ayari", "TRABELSI", "Zaied"]);
    expect(await names({ activeOnly: true })).toEqual(["Ayari", "TRABELSI"]);
    expect(await names({ activeOnly: false })).toEqual(["Zaied"]);
    expect(await names({ search: " trabelsi " })).toEqual(["TRABELSI"]);
    expect(await names({ search: "sami@exemple" })).toEqual(["TRABELSI"]);
    expect(await names({ search: "765" })).toEqual(["Ayari"]);
    expect(await names({ search: "0000003" })).toEqual(["Zaied"]);
    expect(await names({ search: "g%nt" })).toEqual(["Zaied"]);
    expect(await names({ search: "A_ari" })).toEqual(["Ayari"]);
    expect(await names({ search: "   " })).toEqual(["Ayari", "TRABELSI", "Zaied"]);
    expect(await names({ search: "ayari", activeOnly: false })).toEqual([]);
  });
});
