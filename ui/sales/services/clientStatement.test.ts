import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startHost, type TestHost } from "../../../tests/support/host";
import type { Database } from "../../data/database";
import { initDatabase } from "../../data/init";
import { loadClientStatement } from "./clientStatement";
import { createClient, emptyClientFields } from "../../clients/services/clients";

let host: TestHost;
let db: Database;

beforeAll(async () => {
  host = await startHost();
  db = await initDatabase();
});
afterAll(() => host?.stop());

beforeEach(async () => {
  for (const table of ["portefeuille_items", "avance_allocations", "reglements", "credit_notes", "invoices", "clients"]) {
    await db.execute(`DELETE FROM ${table}`);
  }
});

async function newClient(societe: string, nom = "Gérant"): Promise<number> {
  return createClient({ ...emptyClientFields(), societe, nom });
}

async function invoice(clientId: number, number: string, date: string, total: number): Promise<number> {
  const result = await db.execute(
    "INSERT INTO invoices (document_number, client_id, date, total_amount) VALUES (?, ?, ?, ?)",
    [number, clientId, date, total],
  );
  return result.lastInsertId;
}

interface ReglementSeed {
  invoiceId?: number;
  type?: string;
  method: string;
  amount: number;
  date: string;
  counts?: number;
  applied?: number;
  creditNoteId?: number;
}

async function reglement(clientId: number, seed: ReglementSeed): Promise<number> {
  const result = await db.execute(
    `INSERT INTO reglements (client_id, invoice_id, type, payment_method, amount, date, counts_for_invoice,
                             amount_applied, credit_note_id)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    [
      clientId,
      seed.invoiceId ?? null,
      seed.type ?? "reglement_facture",
      seed.method,
      seed.amount,
      seed.date,
      seed.counts ?? 1,
      seed.applied ?? 0,
      seed.creditNoteId ?? null,
    ],
  );
  return result.lastInsertId;
}

async function instrument(fields: {
  type: string;
  reference: string;
  clientName: string;
  amount: number;
  date: string;
  status?: string;
  reglementId?: number;
}): Promise<number> {
  const result = await db.execute(
    `INSERT INTO portefeuille_items (reglement_id, type, reference, client_name, amount, payment_date, due_date, status)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
    [
      fields.reglementId ?? null,
      fields.type,
      fields.reference,
      fields.clientName,
      fields.amount,
      fields.date,
      fields.date,
      fields.status ?? "en_portefeuille",
    ],
  );
  return result.lastInsertId;
}

describe("client statement", () => {
  it("counts each sum of money once and leaves unpaid instruments out", async () => {
    const clientId = await newClient("Société A");
    const other = await newClient("Autre");
    const fc1 = await invoice(clientId, "FC-00001", "2024-03-01", 500);
    const fc2 = await invoice(clientId, "FC-00002", "2024-03-05", 300);
    const fc3 = await invoice(clientId, "FC-00003", "2024-03-10", 200);
    await invoice(other, "FC-00004", "2024-03-01", 999);

    // An advance of 400, of which 250 went to FC1 and 100 to FC2.
    const advance = await reglement(clientId, { type: "avance", method: "cash", amount: 400, date: "2024-02-20", applied: 350 });
    for (const [invoiceId, amount, date] of [
      [fc1, 250, "2024-03-02"],
      [fc2, 100, "2024-03-06"],
    ] as const) {
      const application = await reglement(clientId, { invoiceId, method: "avance", amount, date });
      await db.execute(
        `INSERT INTO avance_allocations (avance_reglement_id, application_reglement_id, invoice_id, client_id, amount, date)
         VALUES (?, ?, ?, ?, ?, ?)`,
        [advance, application, invoiceId, clientId, amount, date],
      );
    }
    // Partial payments: 150 cash on FC1; on FC2 a cheque of 120 that came back unpaid, then 80 by transfer.
    const cash = await reglement(clientId, { invoiceId: fc1, method: "cash", amount: 150, date: "2024-03-03" });
    const bounced = await reglement(clientId, { invoiceId: fc2, method: "check", amount: 120, date: "2024-03-07", counts: 0 });
    await instrument({ type: "check", reference: "CH-9", clientName: "Société A", amount: 120, date: "2024-03-07", status: "impaye", reglementId: bounced });
    const transfer = await reglement(clientId, { invoiceId: fc2, method: "transfer", amount: 80, date: "2024-03-08" });
    // A credit note of 50 on FC3, used as payment of FC3.
    const creditNote = await db.execute(
      "INSERT INTO credit_notes (document_number, client_id, invoice_id, date, status, amount) VALUES ('FA-00003-01', ?, ?, '2024-03-11', 'used', 50)",
      [clientId, fc3],
    );
    const avoir = await reglement(clientId, { invoiceId: fc3, method: "avoir", amount: 50, date: "2024-03-11", creditNoteId: creditNote.lastInsertId });
    // Opening situation: a cheque of 70 without reference (name with surrounding spaces), a bill that bounced.
    const freeCheque = await instrument({ type: "check", reference: "", clientName: "  Société A ", amount: 70, date: "2024-01-15" });
    await instrument({ type: "traite", reference: "TR-1", clientName: "Société A", amount: 30, date: "2024-01-20", status: "impaye" });

    const statement = await loadClientStatement({ id: clientId, societe: "Société A", nom: "Gérant" });

    // By hand: still owed 100 on FC1, 120 on FC2 and 150 on FC3 (370), less the unused advance (50)
    // and the opening cheque (70): 250.
    expect(statement.totalDebit).toBe(1000);
    expect(statement.totalCredit).toBe(750);
    expect(statement.balance).toBe(250);
    expect(statement.entries.map((e) => [e.type, e.document_number, e.date, e.debit, e.credit, e.balance])).toEqual([
      ["instrument", `Chèque ${freeCheque}`, "2024-01-15", 0, 70, -70],
      ["reglement", `RGL-${advance}`, "2024-02-20", 0, 400, -470],
      ["facture", "FC-00001", "2024-03-01", 500, 0, 30],
      ["reglement", `RGL-${cash}`, "2024-03-03", 0, 150, -120],
      ["facture", "FC-00002", "2024-03-05", 300, 0, 180],
      ["reglement", `RGL-${transfer}`, "2024-03-08", 0, 80, 100],
      ["facture", "FC-00003", "2024-03-10", 200, 0, 300],
      ["reglement", `RGL-${avoir}`, "2024-03-11", 0, 50, 250],
    ]);
  });

  it("puts an earlier payment first and, on the same day, the invoice before the payment", async () => {
    const clientId = await newClient("B");
    await invoice(clientId, "FC-00010", "2024-03-02", 100);
    await reglement(clientId, { method: "cash", amount: 60, date: "2024-03-01" });
    await invoice(clientId, "FC-00011", "2024-03-04", 10);
    await reglement(clientId, { method: "cash", amount: 10, date: "2024-03-04" });
    await instrument({ type: "traite", reference: "T-7", clientName: "B", amount: 5, date: "2024-03-04" });

    const statement = await loadClientStatement({ id: clientId, societe: "B", nom: "" });
    expect(statement.entries.map((e) => [e.document_number.split(/[- ]/)[0], e.balance])).toEqual([
      ["RGL", -60],
      ["FC", 40],
      ["FC", 50],
      ["RGL", 40],
      ["Traite", 35],
    ]);
    expect(statement.balance).toBe(35);
  });

  it("matches free instruments by the manager's name when the company name is blank, and settles to an exact 0", async () => {
    const clientId = await newClient("   ", "Mohamed");
    await invoice(clientId, "FC-00020", "2024-05-01", 0.3);
    await reglement(clientId, { method: "cash", amount: 0.1, date: "2024-05-02" });
    await instrument({ type: "check", reference: "X1", clientName: "Mohamed", amount: 0.2, date: "2024-05-03" });

    const statement = await loadClientStatement({ id: clientId, societe: "   ", nom: "Mohamed" });
    expect(statement.entries.map((e) => e.balance)).toEqual([0.3, 0.2, 0]);
    expect(statement.entries[2].document_number).toBe("Chèque X1");
    expect(statement.totalCredit).toBe(0.3);
    expect(Object.is(statement.balance, 0)).toBe(true);
  });

  it("over amounts stored with four decimals, shows each line to the millime and sums the lines as shown", async () => {
    const clientId = await newClient("Société Quatre");
    // 1.0005 is shown 1.000, yet 1.000 + 1.0005 is shown 2.001; 0.0625 is shown 0.063.
    await invoice(clientId, "FC-00030", "2024-05-01", 1.0005);
    await invoice(clientId, "FC-00031", "2024-05-02", 1.0005);
    await reglement(clientId, { method: "cash", amount: 0.0625, date: "2024-05-03" });
    const statement = await loadClientStatement({ id: clientId, societe: "Société Quatre", nom: "Gérant" });
    expect(statement.entries.map((e) => [e.debit, e.credit, e.balance])).toEqual([
      [1, 0, 1],
      [1, 0, 2],
      [0, 0.063, 1.937],
    ]);
    expect([statement.totalDebit, statement.totalCredit, statement.balance]).toEqual([2, 0.063, 1.937]);
  });

  it("is empty for a client without an id", async () => {
    expect(await loadClientStatement({ societe: "Nouveau", nom: "" })).toEqual({
      entries: [],
      totalDebit: 0,
      totalCredit: 0,
      balance: 0,
    });
  });
});
