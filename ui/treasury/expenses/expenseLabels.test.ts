import { describe, expect, it } from "vitest";
import { db, recordingSelects, rows, withTreasuryHost } from "../testing/fixture";
import {
  deactivateExpenseLabel,
  listExpenseLabelChoices,
  listExpenseLabels,
  renameExpenseLabel,
  touchExpenseLabel,
} from "./expenseLabels";

withTreasuryHost();

const label = async (text: string, lastUsed: string, active = 1) =>
  (await db.execute("INSERT INTO depense_libelles (label, last_used_at, is_active) VALUES (?, ?, ?)", [text, lastUsed, active])).lastInsertId;
const spend = (libelle: string, typeDepense: string | null = null) =>
  db.execute(
    "INSERT INTO depenses (date, compte, libelle, montant_ttc, type_reglement, type_depense) VALUES ('2024-03-01', 'caisse', ?, 10, 'cash', ?)",
    [libelle, typeDepense],
  );

describe("expense labels", () => {
  it("lists active labels most recent first and keeps system labels out", async () => {
    await label("Loyer", "2024-03-01 10:00:00");
    await label("Électricité", "2024-03-02 10:00:00");
    await label("eau", "2024-03-02 10:00:00");
    await label("Ancien", "2024-03-03 10:00:00", 0);
    await spend(" loyer ", "salaire");
    expect((await listExpenseLabels()).map((l) => l.label)).toEqual(["eau", "Électricité"]);

    await spend("électricité");
    await spend("Ancien");
    expect(await listExpenseLabelChoices()).toEqual(["Ancien", "eau", "électricité", "Électricité"]);
    await spend("EAU");
    expect(await listExpenseLabelChoices()).toHaveLength(4);
  });

  it("refreshes and reactivates a label used again, keeping its own letter case", async () => {
    const id = await label("Loyer", "2020-01-01 00:00:00", 0);
    await touchExpenseLabel("  LOYER ");
    await touchExpenseLabel("   ");
    const [row] = await rows<{ label: string; is_active: number; last_used_at: string }>(db, "SELECT * FROM depense_libelles");
    expect(row).toMatchObject({ id, label: "Loyer", is_active: 1 });
    expect(row.last_used_at > "2020-01-01 00:00:00").toBe(true);
    await deactivateExpenseLabel(id);
    expect(await listExpenseLabels()).toEqual([]);
  });

  it("renames a label and every expense that carries it, or nothing at all", async () => {
    const id = await label("Loyer", "2024-03-01 10:00:00");
    await label("Eau", "2024-03-01 10:00:00");
    for (const text of ["Loyer", "loyer", "  Loyer  ", "Loyers"]) await spend(text);
    await renameExpenseLabel(id, " Loyer bureau ");
    expect((await rows<{ libelle: string }>(db, "SELECT libelle FROM depenses ORDER BY id")).map((r) => r.libelle)).toEqual([
      "Loyer bureau",
      "Loyer bureau",
      "Loyer bureau",
      "Loyers",
    ]);

    const before = [await rows(db, "SELECT * FROM depense_libelles ORDER BY id"), await rows(db, "SELECT * FROM depenses ORDER BY id")];
    await expect(renameExpenseLabel(id, "EAU")).rejects.toMatch(/UNIQUE/);
    await expect(renameExpenseLabel(id, "  ")).rejects.toThrow("Le libellé ne peut pas être vide.");
    await expect(renameExpenseLabel(99999, "X")).rejects.toThrow("Libellé introuvable.");
    expect([await rows(db, "SELECT * FROM depense_libelles ORDER BY id"), await rows(db, "SELECT * FROM depenses ORDER BY id")]).toEqual(before);

    // The catalogue and the expenses change together: a failing second statement takes back the first.
    await db.execute("CREATE TRIGGER injected_failure BEFORE UPDATE ON depenses BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    await expect(renameExpenseLabel(id, "Loyer siège")).rejects.toMatch(/injected failure/);
    await db.execute("DROP TRIGGER injected_failure");
    expect(await rows(db, "SELECT label FROM depense_libelles WHERE id = ?", [id])).toEqual([{ label: "Loyer bureau" }]);
  });

  // A lookup through the expenses for each catalogue row took a minute at 20,000 labels and expenses.
  it("reads the system labels and the refunds once per listing, never once per row", async () => {
    const { recording, statements } = recordingSelects();
    await listExpenseLabels(recording);
    await listExpenseLabelChoices(recording);
    expect(statements).toHaveLength(2);
    for (const sql of statements) {
      const plan = await db.select<{ detail: string }>(`EXPLAIN QUERY PLAN ${sql}`);
      expect(plan.map((step) => step.detail).filter((detail) => detail.includes("CORRELATED"))).toEqual([]);
    }
  });
});
