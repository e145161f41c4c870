import { describe, expect, it } from "vitest";
import { emptyDocumentFilters, filterDocuments, sumAmounts, type DocumentFilters } from "./listFilter";

interface Row {
  document_number: string;
  client_name: string | null;
  status: string;
  date: string;
  total_amount: number;
}

const rows: Row[] = [
  { document_number: "DEV-00001", client_name: "Société Alpha", status: "draft", date: "2024-03-01", total_amount: 10.1 },
  { document_number: "DEV-00002", client_name: null, status: "rejected", date: "2024-03-01 15:30:00", total_amount: 20.2 },
  { document_number: "DEV-00003", client_name: "Beta", status: "accepted", date: "2024-03-02", total_amount: 0.1 },
];
const fields = (row: Row) => ({ number: row.document_number, name: row.client_name, status: row.status, date: row.date });
const numbers = (filters: Partial<DocumentFilters>) =>
  filterDocuments(rows, { ...emptyDocumentFilters(), ...filters }, fields).map((row) => row.document_number.slice(-1));

describe("the list filter", () => {
  it.each([
    ["nothing set", {}, ["1", "2", "3"]],
    ["the client in any case", { search: "ALPHA" }, ["1"]],
    ["the number in lower case", { search: "dev-00003" }, ["3"]],
    ["a status", { status: "rejected" }, ["2"]],
    ["one day as both ends, with and without a time", { from: "2024-03-01", to: "2024-03-01" }, ["1", "2"]],
    ["a start date", { from: "2024-03-02" }, ["3"]],
    ["all four together", { search: "dev", status: "draft", from: "2024-03-01", to: "2024-03-02" }, ["1"]],
  ])("keeps the rows for %s", (_name, filters, expected) => {
    expect(numbers(filters)).toEqual(expected);
  });

  it("searches a list read again by its own numbers and names", () => {
    const search = (list: Row[], text: string) =>
      filterDocuments(list, { ...emptyDocumentFilters(), search: text }, fields).map((row) => row.document_number);
    expect(search(rows, "beta")).toEqual(["DEV-00003"]);
    const reread = rows.map((row) => (row.client_name === "Beta" ? { ...row, client_name: "Gamma" } : row));
    expect(search(reread, "beta")).toEqual([]);
    expect(search(reread, "GAMMA")).toEqual(["DEV-00003"]);
    expect(search(rows, "beta")).toEqual(["DEV-00003"]);
  });

  it("sums the footer to three decimals", () => {
    expect(sumAmounts(rows, (row) => row.total_amount)).toBe(30.4);
  });
});
