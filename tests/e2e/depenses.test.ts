import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { openJourneyPage, pageChecks, startJourney, type Journey } from "../support/journey";

let journey: Journey;

beforeAll(async () => {
  journey = await startJourney("tests/e2e/pages/depenses.tsx");
  const { initDatabase } = await import("../../ui/data/init");
  const { toLocalIsoDate } = await import("../../ui/data/dates");
  const { paySupplierInvoice } = await import("../../ui/treasury/expenses/supplierInvoicePayments");
  const db = await initDatabase();
  await db.execute(
    `INSERT INTO bank_accounts (account_name, bank_name, account_number, account_holder, account_type, starting_balance)
     VALUES ('Compte principal', 'BIAT', '0811', 'Velmora', 'manager', 0)`,
  );
  const { lastInsertId: supplierId } = await db.execute("INSERT INTO fournisseurs (societe) VALUES ('Sté Nour')");
  const { lastInsertId: invoiceId } = await db.execute(
    "INSERT INTO supplier_invoices (document_number, fournisseur_id, date, total_amount) VALUES ('FF-2024-07', ?, '2024-07-01', 1000)",
    [supplierId],
  );
  await paySupplierInvoice({ supplier_invoice_id: invoiceId, amount: 300, payment_date: toLocalIsoDate(), type_reglement: "cash" });
});

afterAll(() => journey?.stop());

it("records, edits, deletes and exports expenses, guarded by the access and the invoice's rest", async () => {
  const { page, errors, messages } = await openJourneyPage(journey, "/__test/depenses.html");
  const { treasuryViolations: violations, rows } = pageChecks(page);
  const { answer, lastDialog, folder } = journey;
  const footer = page.getByTestId("expenses-footer");
  await page.getByRole("heading", { name: "Dépenses" }).waitFor();
  const supplierRow = page.getByRole("row", { name: /Règ\. facture fournisseur N° FF-2024-07/ });
  await supplierRow.waitFor();
  expect(await supplierRow.innerText()).toContain("Sté Nour");

  // A cash expense whose label is created in the picker.
  await page.getByRole("button", { name: "Ajouter une dépense" }).click();
  const dialog = page.getByRole("dialog", { name: "Nouvelle dépense" });
  await dialog.getByRole("button", { name: "Choisir…" }).click();
  await page.getByText("Aucun libellé enregistré — ajoutez-en un ci-dessous.").waitFor();
  await page.fill("#expense-label-new", "Loyer bureau");
  await page.getByRole("button", { name: "Créer et utiliser" }).click();
  expect(await page.inputValue("#dep-libelle")).toBe("Loyer bureau");
  await page.fill("#dep-partie", "Propriétaire");
  await page.fill("#dep-montant", "250.5");
  await dialog.getByRole("button", { name: "Enregistrer" }).click();
  await dialog.waitFor({ state: "detached" });
  const cashRow = page.getByRole("row", { name: /Loyer bureau/ });
  await cashRow.waitFor();
  expect(await cashRow.innerText()).toMatch(/Propriétaire\s+250\.500 TND\s+Espèces\s+Caisse/);
  await expect.poll(() => footer.innerText()).toMatch(/2 dépense\(s\)\s+Total : 550\.500 TND/);
  expect(await violations()).toEqual([]);

  // The label filter suggests the labels once focused, the new one among them.
  const suggested = () => page.locator("#expenses-label-choices option").evaluateAll((options) => options.map((option) => (option as HTMLOptionElement).value));
  await page.focus("#expenses-search");
  await expect.poll(suggested).toContain("Loyer bureau");

  // Without access the rows offer neither change nor removal.
  expect(await page.getByRole("button", { name: "Modifier", exact: true }).count()).toBe(0);
  expect(await page.getByRole("button", { name: "Supprimer", exact: true }).count()).toBe(0);

  // A transfer without reference is stopped by the sub-form's check; nothing is written.
  await page.getByRole("button", { name: "Ajouter une dépense" }).click();
  await dialog.getByRole("button", { name: "Choisir…" }).click();
  const labelRow = page.getByRole("row", { name: /Loyer bureau/ }).last();
  await labelRow.hover();
  await labelRow.getByRole("button", { name: "Choisir" }).click();
  await page.fill("#dep-montant", "40");
  await dialog.getByRole("button", { name: "Virement" }).click();
  await page.selectOption("#dep-account", { label: "Compte principal — BIAT" });
  expect(await page.inputValue("#dep-ccb")).toBe("0811");
  await dialog.getByRole("button", { name: "Enregistrer" }).click();
  await expect.poll(() => messages().at(-1)).toBe(
    "Pour ce mode de paiement, le compte bancaire, le CCB, la référence et l'échéance sont obligatoires.",
  );
  expect(await rows("SELECT COUNT(*) AS n FROM depenses")).toEqual([{ n: 2 }]);
  await dialog.getByRole("button", { name: "Annuler" }).click();

  // With access: editing the cash expense's amount moves its cash debit; it has no reference field.
  await page.click("#grant");
  await cashRow.getByRole("button", { name: "Modifier" }).click();
  const edit = page.getByRole("dialog", { name: "Modifier la dépense" });
  expect(await edit.locator("#edit-dep-reference").count()).toBe(0);
  await page.fill("#edit-dep-montant", "300");
  await edit.getByRole("button", { name: "Enregistrer" }).click();
  await edit.waitFor({ state: "detached" });
  await page.getByRole("cell", { name: "300.000 TND" }).first().waitFor();
  expect(await rows("SELECT amount FROM caisse_movements m JOIN depenses d ON d.id = m.depense_id WHERE d.libelle = 'Loyer bureau'")).toEqual([
    { amount: 300 },
  ]);
  expect(await violations()).toEqual([]);

  // The supplier payment edited above the invoice's rest is refused and changes nothing.
  await supplierRow.getByRole("button", { name: "Modifier" }).click();
  await page.fill("#edit-dep-montant", "1200");
  await edit.getByRole("button", { name: "Enregistrer" }).click();
  await expect.poll(() => messages().at(-1)).toBe("Montant trop élevé : reste à payer 1000.000 TND.");
  await edit.getByRole("button", { name: "Annuler" }).click();
  expect(await rows("SELECT paid_amount FROM supplier_invoices")).toEqual([{ paid_amount: 300 }]);
  expect(await rows("SELECT montant_ttc FROM depenses WHERE supplier_invoice_id IS NOT NULL")).toEqual([{ montant_ttc: 300 }]);

  // A double click on "Enregistrer" records one expense.
  await page.getByRole("button", { name: "Ajouter une dépense" }).click();
  await dialog.getByRole("button", { name: "Choisir…" }).click();
  await page.fill("#expense-label-new", "Café");
  await page.press("#expense-label-new", "Enter");
  await page.fill("#dep-montant", "12.75");
  await dialog.getByRole("button", { name: "Enregistrer" }).dblclick();
  await dialog.waitFor({ state: "detached" });
  const coffeeRow = page.getByRole("row", { name: /Café/ });
  await coffeeRow.waitFor();
  expect(await rows("SELECT COUNT(*) AS n FROM depenses WHERE libelle = 'Café'")).toEqual([{ n: 1 }]);
  expect(await rows("SELECT COUNT(*) AS n FROM caisse_movements WHERE amount = 12.75")).toEqual([{ n: 1 }]);

  // Delete it with its cash debit.
  await coffeeRow.getByRole("button", { name: "Supprimer" }).click();
  const removal = page.getByRole("dialog", { name: "Supprimer la dépense" });
  await removal.getByRole("button", { name: "Supprimer" }).click();
  await removal.waitFor({ state: "detached" });
  await expect.poll(() => footer.innerText()).toMatch(/2 dépense\(s\)\s+Total : 600\.000 TND/);
  expect(await coffeeRow.count()).toBe(0);
  expect(await rows("SELECT COUNT(*) AS n FROM caisse_movements WHERE amount = 12.75")).toEqual([{ n: 0 }]);
  expect(await violations()).toEqual([]);

  // Removing a label from the picker asks the host's confirmation.
  await page.getByRole("button", { name: "Ajouter une dépense" }).click();
  await dialog.getByRole("button", { name: "Choisir…" }).click();
  answer({ dialog: "confirm", answer: true });
  await page.getByRole("row", { name: /Café/ }).getByRole("button", { name: "Supprimer le libellé" }).click();
  await page.getByRole("row", { name: /Café/ }).waitFor({ state: "detached" });
  expect(lastDialog()).toMatchObject({
    dialog: "confirm",
    message: "Êtes-vous sûr de vouloir supprimer ce libellé ?",
    title: "Supprimer le libellé",
    kind: "warning",
    okLabel: "Supprimer",
    cancelLabel: "Annuler",
  });
  // The picker's own button, before its corner one of the same name.
  await page.getByRole("dialog", { name: "Libellé de la dépense" }).getByRole("button", { name: "Fermer" }).first().click();
  await dialog.getByRole("button", { name: "Annuler" }).click();

  // Without access no pencil or bin, while adding and exporting stay.
  await page.click("#revoke");
  expect(await page.getByRole("button", { name: "Modifier", exact: true }).count()).toBe(0);
  expect(await page.getByRole("button", { name: "Supprimer", exact: true }).count()).toBe(0);

  // Export: a cancelled save dialog keeps the export dialog open; then the file is written.
  await page.getByRole("button", { name: "Exporter vers Excel" }).click();
  const exportDialog = page.getByRole("dialog", { name: "Exporter vers Excel" });
  answer({ dialog: "save", answer: null });
  await exportDialog.getByRole("button", { name: "Exporter" }).click();
  await expect.poll(() => lastDialog()?.title).toBe("Enregistrer les dépenses");
  await exportDialog.getByRole("button", { name: "Exporter" }).waitFor();
  expect(await exportDialog.isVisible()).toBe(true);
  const chosen = join(folder, "export.xlsx");
  answer({ dialog: "save", answer: chosen });
  await exportDialog.getByRole("button", { name: "Exporter" }).click();
  await exportDialog.waitFor({ state: "detached" });
  expect(existsSync(chosen)).toBe(true);
  const book = JSON.parse(execFileSync("/usr/bin/python3", ["tests/support/read_xlsx.py", chosen], { encoding: "utf8" })) as {
    values: unknown[][];
  };
  expect(book.values.slice(2).map((row) => row.slice(1, 4))).toEqual([
    ["Libellé", "Partie prenante", "Montant"],
    ["Loyer bureau", "Propriétaire", 300],
    ["Règ. facture fournisseur N° FF-2024-07", "Sté Nour", 300],
    [null, null, null],
    [null, null, 600],
  ]);
  expect(book.values.at(-1)![0]).toBe("2 dépense(s)");
  // The refused edit is logged, as every failure of the page is.
  expect(errors.filter((error) => !error.startsWith("Error updating expense:"))).toEqual([]);
});
