// The expenses and receipts lists filter by period and label in SQL as the pages did in memory:
// the same tricky rows through both rules, criteria by criteria, with the same rows in the same
// order and the same footer.
import { beforeEach, describe, expect, it } from "vitest";
import type { ListSource } from "../data/listQuery";
import { listedRows } from "../data/testing/listedRows";
import { listExpenses } from "./expenses/expenses";
import type { PeriodLabelFilter } from "./periodLabelFilter";
import { listRecettes } from "./receipts/recettes";
import { db, withTreasuryHost } from "./testing/fixture";
import { expenseTotal, filterByPeriodAndLabel, recetteTotal } from "./testing/periodLabelRule";

withTreasuryHost();

// Labels whose case folds beyond A to Z, wildcards, a backslash and a quote; dates with a time and
// equal dates (the later id first); amounts to the millime.
const ROWS: [string, string, number][] = [
  ["Loyer", "2024-03-01", 250],
  ["LOYER bureau", "2024-03-05 09:00:00", 1200.5],
  ["Électricité", "2024-03-05", 12.345],
  ["électricité", "2024-03-05", 0.001],
  ["Remise 50% fournisseur", "2024-03-31T23:59:59", 999999.999],
  ["Remise 500 fournisseur", "2024-04-01", 33.333],
  ["frais_poste", "2024-02-29", 7.5],
  ["frais sport", "2024-03-10", 1],
  ["Réf. A\\B", "2024-03-10", 2],
  ["L'Étoile", "2024-03-10", 3],
  ["İnci", "2024-03-20", 4],
];

beforeEach(async () => {
  for (const [libelle, date, amount] of ROWS) {
    await db.execute("INSERT INTO depenses (date, compte, libelle, montant_ttc, type_reglement) VALUES (?, 'caisse', ?, ?, 'cash')", [date, libelle, amount]);
    await db.execute("INSERT INTO recettes (date, libelle, montant, payment_method) VALUES (?, ?, ?, 'cash')", [date, libelle, amount]);
  }
});

const SEARCHES = ["", "   ", "loy", " loy ", "LOYER", "électricité", "ÉLECTRICITÉ", "éLECTRICITé", "%", "50%", "_", "s_p", "\\", "a\\b", "'", "i", "İ", "xyz"];
const CRITERIA: PeriodLabelFilter[] = [
  ...SEARCHES.map((libelleSearch) => ({ libelleSearch })),
  { dateFrom: "2024-03-05" },
  { dateTo: "2024-03-05" },
  { dateFrom: "2024-03-05", dateTo: "2024-03-31", libelleSearch: "e" },
  { dateFrom: "2024-03-31", dateTo: "2024-03-31" },
  { dateFrom: null, dateTo: "", libelleSearch: null },
];

type Listed = { date: string; libelle: string; montant_ttc: number; montant: number };
type Source = (filter?: PeriodLabelFilter) => ListSource<Listed, { total: number }>;
const LISTS: { name: string; source: Source; total: (rows: Listed[]) => number }[] = [
  { name: "expenses", source: listExpenses as unknown as Source, total: expenseTotal },
  { name: "receipts", source: listRecettes as unknown as Source, total: recetteTotal },
];

describe.each(LISTS)("the $name list", ({ source, total }) => {
  it("lists newest first, the later id first on one date", async () => {
    const labels = (await listedRows(source())).map((row) => row.libelle);
    expect(labels).toEqual([
      "Remise 500 fournisseur",
      "Remise 50% fournisseur",
      "İnci",
      "L'Étoile",
      "Réf. A\\B",
      "frais sport",
      "LOYER bureau",
      "électricité",
      "Électricité",
      "Loyer",
      "frais_poste",
    ]);
    // The rows holding the widest values, for the columns' widths: the largest amount among them.
    expect((await source().widest()).map((row) => row.libelle)).toContain("Remise 50% fournisseur");
  });

  it("keeps the rows, in the order, and gives the total the in-memory rule gives", async () => {
    const every = await listedRows(source());
    for (const filter of CRITERIA) {
      const listed = source(filter);
      const expected = filterByPeriodAndLabel(every, filter);
      const { count, figures } = await listed.summary();
      expect({ filter, rows: await listedRows(listed) }).toEqual({ filter, rows: expected });
      expect({ filter, count, total: figures.total }).toEqual({ filter, count: expected.length, total: total(expected) });
    }
  });
});
