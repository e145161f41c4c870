import { afterAll, beforeAll, expect, it } from "vitest";
import { confirmAnswers, openJourneyPage, pageChecks, startJourney, type Journey } from "../support/journey";

let journey: Journey;

// Client Alpha: FC-00010 with goods (delivered) and a service line, FC-00011 open, FC-00012 typed
// line by line (no stock moved). Client Beta: FC-00020 paid in full, its goods delivered, with an
// unused credit note that took two gadgets back into stock.
beforeAll(async () => {
  journey = await startJourney("tests/e2e/pages/credit-notes.tsx");
  const { initDatabase } = await import("../../ui/data/init");
  const { addClient, addInvoice } = await import("../../ui/treasury/testing/fixture");
  const { addArticle, addInvoiceWithLines } = await import("../../ui/sales/services/testing/creditNoteFixture");
  const { recordInvoicePayment } = await import("../../ui/treasury/payments/invoicePayments");
  const { createCreditNote } = await import("../../ui/sales/services/creditNotes");
  const db = await initDatabase();
  await db.execute(
    `INSERT INTO bank_accounts (account_name, bank_name, account_number, account_holder, account_type, starting_balance)
     VALUES ('Compte principal', 'BIAT', '0811', 'Velmora', 'manager', 0)`,
  );
  const alpha = await addClient(db, "Société Alpha");
  const beta = await addClient(db, "Beta SARL");
  const widget = await addArticle(db, "Widget");
  const pose = await addArticle(db, "Pose", true);
  const gadget = await addArticle(db, "Gadget");
  await addInvoiceWithLines(db, alpha, "FC-00010", [
    { productId: widget, quantity: 3, unitPrice: 10, tvaRate: 19 },
    { productId: pose, quantity: 1, unitPrice: 50, tvaRate: 7 },
  ], { delivered: true });
  await addInvoice(db, alpha, 100, "FC-00011");
  await addInvoiceWithLines(db, alpha, "FC-00012", [{ productId: widget, quantity: 2, unitPrice: 10, tvaRate: 19 }]);
  const paid = await addInvoiceWithLines(db, beta, "FC-00020", [{ productId: gadget, quantity: 4, unitPrice: 25, tvaRate: 19 }], { delivered: true });
  await recordInvoicePayment({
    invoiceId: paid.invoiceId,
    clientId: beta,
    clientName: "Beta SARL",
    invoiceNumber: "FC-00020",
    amount: 120,
    date: "2024-03-02",
    paymentMethod: "cash",
  });
  await createCreditNote(
    { invoiceId: paid.invoiceId, date: "2024-03-03", lines: [{ invoice_item_id: paid.lineIds[0], quantity: 2, return_to_stock: true }] },
    db,
  );
});

afterAll(() => journey?.stop());

it("makes, refunds, attaches, edits and deletes credit notes with stock and balances right", async () => {
  const { page, errors, messages } = await openJourneyPage(journey, "/__test/credit-notes.html");
  const { violations, rows } = pageChecks(page);
  const { answer } = journey;
  const stock = async (name: string) => (await rows(`SELECT stock FROM products WHERE name = '${name}'`))[0].stock;
  const footer = page.getByTestId("credit-notes-footer");
  await page.getByRole("heading", { name: "Facture d'Avoir" }).waitFor();
  const betaRow = page.getByRole("row", { name: /FA-00020-01/ });
  await betaRow.waitFor();

  // Without the grant a row offers only printing, refund and attachment.
  const buttonNames = async (row: typeof betaRow) =>
    Promise.all((await row.getByRole("button").all()).map((button) => button.getAttribute("aria-label")));
  expect(await buttonNames(betaRow)).toEqual(["Voir / Imprimer", "Rembourser", "Attacher"]);
  await page.click("#grant");
  await betaRow.getByRole("button", { name: "Modifier" }).waitFor();

  // An invoice that moved no stock: nothing can come back, and the tick says why.
  await page.getByRole("button", { name: "Nouvelle Facture d'Avoir" }).click();
  const editor = page.getByRole("dialog", { name: "Nouvelle Facture d'Avoir" });
  await page.fill("#cn-invoice-search", "00012");
  await page.press("#cn-invoice-search", "Enter");
  await editor.getByTestId("cn-invoice-found").getByText("FC-00012").waitFor();
  const noReturn = editor.getByRole("checkbox", { name: "Retour au stock Widget" });
  expect([await noReturn.isDisabled(), await noReturn.isChecked()]).toEqual([true, false]);
  const reasonId = await noReturn.getAttribute("aria-describedby");
  expect(await page.locator(`#${reasonId}`).innerText()).toBe("Rien n'est sorti du stock pour cette facture");

  // "Avoir total" with the goods returned: the service line has no tick and moves no stock.
  await page.fill("#cn-invoice-search", " 00010 ");
  await page.press("#cn-invoice-search", "Enter");
  await editor.getByTestId("cn-invoice-found").getByText("FC-00010").waitFor();
  const create = editor.getByRole("button", { name: "Créer la Facture d'Avoir" });
  expect(await create.isDisabled()).toBe(true);
  await editor.getByRole("button", { name: "Avoir total" }).click();
  expect(await editor.getByRole("checkbox").count()).toBe(1);
  await editor.getByRole("checkbox", { name: "Retour au stock Widget" }).check();
  expect(await editor.getByTestId("cn-totals").innerText()).toMatch(/Sous-total HT :\s+80\.000 TND\s+TVA :\s+9\.200 TND\s+Total Avoir TTC :\s+89\.200 TND/);
  await create.click();
  await editor.waitFor({ state: "detached" });
  const alphaRow = page.getByRole("row", { name: /FA-00010-01/ });
  await alphaRow.waitFor();
  expect(await alphaRow.innerText()).toMatch(/FC-00010\s+Société Alpha.*89\.200 TND\s+0\.000 TND\s+0\.000 TND\s+89\.200 TND\s+Disponible/s);
  expect([await stock("Widget"), await stock("Pose")]).toEqual([3, 0]);
  expect(await rows("SELECT p.name, m.type, m.quantity, m.source FROM stock_movements m JOIN products p ON p.id = m.product_id WHERE p.name != 'Gadget' AND m.source = 'avoir'")).toEqual([
    { name: "Widget", type: "IN", quantity: 3, source: "avoir" },
  ]);
  expect(await violations()).toEqual([]);

  // That invoice is now credited in full: only the notice, nothing to create.
  await page.getByRole("button", { name: "Nouvelle Facture d'Avoir" }).click();
  await page.fill("#cn-invoice-search", "FC-00010");
  await editor.getByRole("button", { name: "Trouver" }).click();
  await editor
    .getByText("Toutes les lignes de cette facture ont déjà été créditées par des avoirs précédents — impossible d'en créer un nouveau.")
    .waitFor();
  expect(await editor.getByRole("table").count()).toBe(0);
  expect(await create.isDisabled()).toBe(true);
  await editor.getByRole("button", { name: "Annuler" }).click();
  await editor.waitFor({ state: "detached" });

  // A transfer refund without account is stopped by the payment check; nothing is written.
  await alphaRow.getByRole("button", { name: "Rembourser" }).click();
  const refund = page.getByRole("dialog", { name: "Rembourser un avoir" });
  expect(await page.inputValue("#cn-refund-amount")).toBe("89.2");
  await refund.getByRole("button", { name: "Virement" }).click();
  await page.fill("#cn-refund-reference", "VIR-1");
  await refund.getByRole("button", { name: "Rembourser" }).click();
  await refund.getByText("Pour ce mode de paiement, le compte bancaire, le CCB, la référence et l'échéance sont obligatoires.").waitFor();
  expect(await rows("SELECT (SELECT COUNT(*) FROM credit_note_refunds) AS refunds, (SELECT COUNT(*) FROM depenses) AS expenses")).toEqual([
    { refunds: 0, expenses: 0 },
  ]);

  // A partial cash refund: the expense with its cash debit; edit and delete are gone.
  await refund.getByRole("button", { name: "Espèces" }).click();
  await page.fill("#cn-refund-amount", "20");
  await refund.getByRole("button", { name: "Rembourser" }).click();
  await refund.waitFor({ state: "detached" });
  await alphaRow.getByText("Partiellement remboursé").waitFor();
  expect(
    await rows(
      "SELECT d.libelle, d.montant_ttc, m.movement_type, m.amount FROM depenses d JOIN caisse_movements m ON m.depense_id = d.id",
    ),
  ).toEqual([{ libelle: "remboursement FA-00010-01", montant_ttc: 20, movement_type: "debit", amount: 20 }]);
  expect(await alphaRow.getByRole("button", { name: "Modifier" }).count()).toBe(0);
  expect(await alphaRow.getByRole("button", { name: "Supprimer" }).count()).toBe(0);
  expect(await alphaRow.getByRole("button", { name: "Rembourser" }).isEnabled()).toBe(true);
  expect(await violations()).toEqual([]);

  // Attached to the other open invoice for what remains: the invoice's paid amount and status
  // follow, and the credit note is used up.
  await alphaRow.getByRole("button", { name: "Attacher" }).click();
  const attach = page.getByRole("dialog", { name: "Attacher l'avoir à une facture" });
  await attach.getByRole("listitem").filter({ hasText: "FC-00011" }).click();
  expect(await page.inputValue("#cn-attach-amount")).toBe("69.2");
  await attach
    .getByText("Max applicable : 69.200 TND (min entre disponible avoir 69.200 TND et reste à payer 100.000 TND).")
    .waitFor();
  await attach.getByRole("button", { name: "Attacher" }).click();
  await attach.waitFor({ state: "detached" });
  await alphaRow.getByText("Utilisé", { exact: true }).waitFor();
  expect(await rows("SELECT paid_amount, status FROM invoices WHERE document_number = 'FC-00011'")).toEqual([
    { paid_amount: 69.2, status: "partially_paid" },
  ]);
  for (const name of ["Rembourser", "Attacher"]) {
    const button = alphaRow.getByRole("button", { name });
    expect([await button.isDisabled(), await button.getAttribute("title")]).toEqual([true, "Aucun montant disponible"]);
  }
  await expect.poll(() => footer.innerText()).toMatch(
    /2 avoir\(s\) trouvé\(s\)\s+Total : 148\.700 TND\s+Utilisé : 69\.200 TND\s+Remboursé : 20\.000 TND\s+Disponible : 59\.500 TND/,
  );
  expect(await violations()).toEqual([]);

  // Printing opens the preview of that credit note.
  await alphaRow.getByRole("button", { name: "Voir / Imprimer" }).click();
  const preview = page.getByRole("dialog").filter({ has: page.getByRole("button", { name: "Télécharger PDF" }) });
  await preview.getByTestId("print-page").first().waitFor();
  expect(await preview.getByTestId("print-page").first().textContent()).toContain("00010-01");
  await page.keyboard.press("Escape");
  await preview.waitFor({ state: "detached" });

  // Beta has no invoice left to pay: the notice, and nothing to attach.
  await betaRow.getByRole("button", { name: "Attacher" }).click();
  await attach.getByText("Aucune facture impayée pour ce client.").waitFor();
  expect(await attach.getByRole("button", { name: "Attacher" }).isDisabled()).toBe(true);
  await attach.getByRole("button", { name: "Annuler" }).click();
  await attach.waitFor({ state: "detached" });

  // The unused credit note edited, then deleted: its stock return follows, then is undone.
  expect(await stock("Gadget")).toBe(2);
  await betaRow.getByRole("button", { name: "Modifier" }).click();
  const edit = page.getByRole("dialog", { name: "Modifier l'avoir FA-00020-01" });
  await edit.getByText("Facture d'origine : FC-00020").waitFor();
  expect(await edit.getByRole("textbox", { name: "Qté avoir Gadget" }).inputValue()).toBe("2");
  await edit.getByRole("textbox", { name: "Qté avoir Gadget" }).fill("1");
  await edit.getByRole("button", { name: "Enregistrer les modifications" }).click();
  await edit.waitFor({ state: "detached" });
  await betaRow.getByText("29.750 TND").first().waitFor();
  expect(await stock("Gadget")).toBe(1);

  answer(...confirmAnswers(true));
  await betaRow.getByRole("button", { name: "Supprimer" }).click();
  await expect.poll(() => messages().at(-1)).toBe("Facture d'avoir supprimée avec succès");
  expect(journey.dialogs().at(-2)).toMatchObject({
    dialog: "confirm",
    message: "Voulez-vous vraiment supprimer cette facture d'avoir ?",
    title: "Confirmation",
    kind: "warning",
  });
  await betaRow.waitFor({ state: "detached" });
  expect(await stock("Gadget")).toBe(0);
  expect(await violations()).toEqual([]);

  // The search runs over the number, the invoice number and the client together.
  await page.fill("#cn-search", "alpha");
  await expect.poll(() => footer.innerText()).toMatch(/^1 avoir\(s\) trouvé\(s\)/);
  await page.fill("#cn-search", "FA-00099");
  await page.getByText("Aucun avoir trouvé").waitFor();

  expect(errors).toEqual([]);
});
