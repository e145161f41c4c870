import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startHost, type TestHost } from "../../../tests/support/host";
import { readCompanySetting, upsertCompanySetting } from "../../data/companySettings";
import { getDatabase } from "../../data/handles";
import { initDatabase } from "../../data/init";
import { reserveCertificateRefs } from "./certificateRefs";
import { generateWithholdingDeclarations } from "./generateDeclarations";
import { addPaidInvoice, addSupplier } from "./testing/seed";
import { config } from "./testing/contexts";
import { loadWithholdingContext } from "./withholdingContext";

let host: TestHost | undefined;
beforeAll(async () => {
  host = await startHost();
  await initDatabase();
});
afterAll(async () => host?.stop());
beforeEach(async () => {
  const db = getDatabase();
  await db.execute("DELETE FROM depenses");
  await db.execute("DELETE FROM supplier_invoices");
  await db.execute("DELETE FROM fournisseurs");
  await upsertCompanySetting("rs_ref_counter", "26000");
});

const INVOICE = { number: "FF-2024-001", date: "2024-02-20", subtotal: 1000, tva: 190, total: 1190, tvaRate: 0.19 };

describe("loadWithholdingContext", () => {
  it("reads the invoice, its inactive supplier, the declarant and the payments split by the invoice's ratio", async () => {
    const db = getDatabase();
    await upsertCompanySetting("tax_id", "1234567A");
    const supplierId = await addSupplier(db, { societe: "Sté Nour", is_active: 0, identifiant: "7654321B" });
    const invoiceId = await addPaidInvoice(db, supplierId, INVOICE, [["2024-03-20", 590], ["2024-03-05", 600], ["2024-03-05", 0.0004]]);
    const context = await loadWithholdingContext(invoiceId);
    expect(context.ff).toEqual({ id: invoiceId, document_number: "FF-2024-001", date: "2024-02-20", total_amount: 1190, subtotal: 1000, tva_amount: 190, tva_rate: 0.19 });
    expect(context.fournisseur).toMatchObject({ societe: "Sté Nour", is_active: 0, identifiant: "7654321B" });
    expect(context.declarant.tax_id).toBe("1234567A");
    expect(context.payments.map(({ depense_id: _, ...rest }) => rest)).toEqual([
      { date: "2024-03-05", montantTTC: 600, montantHT: 504.202, montantTVA: 95.798, tauxTVA: 0.19 },
      { date: "2024-03-05", montantTTC: 0, montantHT: 0, montantTVA: 0, tauxTVA: 0.19 },
      { date: "2024-03-20", montantTTC: 590, montantHT: 495.798, montantTVA: 94.202, tauxTVA: 0.19 },
    ]);
    expect(context.payments[0].depense_id).toBeLessThan(context.payments[1].depense_id);
  });

  it("takes HT = TTC on an invoice of total 0, and never a negative TVA", async () => {
    const db = getDatabase();
    const supplierId = await addSupplier(db, { societe: "Sté Nour" });
    const free = await addPaidInvoice(db, supplierId, { ...INVOICE, subtotal: 0, tva: 0, total: 0 }, [["2024-03-05", 50]]);
    expect((await loadWithholdingContext(free)).payments[0]).toMatchObject({ montantHT: 50, montantTVA: 0 });
    const odd = await addPaidInvoice(db, supplierId, { ...INVOICE, subtotal: 1200, total: 1000 }, [["2024-03-05", 100]]);
    expect((await loadWithholdingContext(odd)).payments[0]).toMatchObject({ montantHT: 120, montantTVA: 0 });
  });

  it("refuses a missing invoice and an invoice whose supplier is gone", async () => {
    await expect(loadWithholdingContext(999)).rejects.toThrow("Facture fournisseur introuvable.");
    const db = getDatabase();
    await db.execute("PRAGMA foreign_keys = OFF");
    try {
      const invoiceId = await addPaidInvoice(db, 4242, INVOICE, []);
      await expect(loadWithholdingContext(invoiceId)).rejects.toThrow("Fournisseur introuvable pour cette facture.");
    } finally {
      await db.execute("PRAGMA foreign_keys = ON");
    }
  });
});

describe("reserveCertificateRefs", () => {
  it.each([
    ["26000", 2, [26001, 26002], "26002"],
    ["25000", 1, [26001], "26001"],
    ["abc", 1, [26001], "26001"],
    ["", 1, [26001], "26001"],
    ["26010", 3, [26011, 26012, 26013], "26013"],
    ["26010x", 1, [26011], "26011"],
  ])("counter %j, %s references", async (stored, count, refs, after) => {
    await upsertCompanySetting("rs_ref_counter", stored);
    expect(await reserveCertificateRefs(count)).toEqual(refs);
    expect(await readCompanySetting("rs_ref_counter")).toBe(after);
  });

  it("starts from 26000 when the row is missing, and touches nothing for no reference", async () => {
    await getDatabase().execute("DELETE FROM company_settings WHERE key = 'rs_ref_counter'");
    expect(await reserveCertificateRefs(0)).toEqual([]);
    expect(await readCompanySetting("rs_ref_counter")).toBeNull();
    expect(await reserveCertificateRefs(1)).toEqual([26001]);
  });

  it("never hands the same reference to two generations running at once", async () => {
    const [a, b] = await Promise.all([reserveCertificateRefs(2), reserveCertificateRefs(2)]);
    expect([...a, ...b].sort()).toEqual([26001, 26002, 26003, 26004]);
    expect(await readCompanySetting("rs_ref_counter")).toBe("26004");
  });
});

describe("generateWithholdingDeclarations", () => {
  it("declares the months that reach the threshold, lowest reference first, new references each time", async () => {
    const db = getDatabase();
    const supplierId = await addSupplier(db, { societe: "Sté Nour" });
    const invoiceId = await addPaidInvoice(db, supplierId, { ...INVOICE, subtotal: 4000, tva: 0, total: 4000, tvaRate: 0 }, [
      ["2024-05-02", 1000],
      ["2024-03-05", 600],
      ["2024-04-01", 435.546],
      ["2024-04-11", 282.227],
      ["2024-04-30", 282.227],
    ]);
    const context = await loadWithholdingContext(invoiceId);
    const first = await generateWithholdingDeclarations(context, config());
    expect(first.map((d) => [d.mois, d.nbPayments, d.xml.match(/<Ref_certif_chez_declarant>(\d+)</)?.[1]])).toEqual([
      ["04", 3, "26001"],
      ["05", 1, "26002"],
    ]);
    const again = await generateWithholdingDeclarations(context, config());
    expect(again.map((d) => d.xml.match(/<Ref_certif_chez_declarant>(\d+)</)?.[1])).toEqual(["26003", "26004"]);
  });

  it("draws no reference when no month is declared, and refuses an unreadable payment date or a beneficiary it cannot name", async () => {
    const db = getDatabase();
    const supplierId = await addSupplier(db, { societe: "Sté Nour" });
    const none = await loadWithholdingContext(await addPaidInvoice(db, supplierId, INVOICE, [["2024-03-05", 999.999]]));
    expect(await generateWithholdingDeclarations(none, config())).toEqual([]);
    expect(await generateWithholdingDeclarations({ ...none, payments: [] }, config())).toEqual([]);
    const odd = await loadWithholdingContext(await addPaidInvoice(db, supplierId, INVOICE, [["2024-03-05", 1190], ["hier", 10]]));
    await expect(generateWithholdingDeclarations(odd, config())).rejects.toThrow("Date de paiement illisible : « hier ».");
    const arabic = await addSupplier(db, { societe: "شركة النور للتجارة", address: "تونس" });
    const unnamed = await loadWithholdingContext(await addPaidInvoice(db, arabic, INVOICE, [["2024-03-05", 1190]]));
    await expect(generateWithholdingDeclarations(unnamed, config())).rejects.toThrow("Raison sociale du fournisseur « شركة النور للتجارة » sans lettres latines");
    expect(await readCompanySetting("rs_ref_counter")).toBe("26000");
  });
});
