import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startHost, type TestHost } from "../../../tests/support/host";
import type { Database } from "../../data/database";
import { initDatabase } from "../../data/init";
import {
  clientFieldsOf,
  createClient,
  emptyClientFields,
  filterClients,
  listActiveClients,
  listClientIdsInUse,
  removeClient,
  updateClient,
  type ClientFields,
} from "./clients";

let host: TestHost;
let db: Database;

beforeAll(async () => {
  host = await startHost();
  db = await initDatabase();
});
afterAll(() => host?.stop());

const CLIENT_TABLES = [
  "portefeuille_items",
  "avance_allocations",
  "reglements",
  "credit_notes",
  "invoices",
  "return_notes",
  "delivery_notes",
  "sales_orders",
  "quotations",
  "clients",
];
beforeEach(async () => {
  for (const table of CLIENT_TABLES) await db.execute(`DELETE FROM ${table}`);
  await db.execute("DELETE FROM sqlite_sequence WHERE name = 'clients'");
});

function fields(societe: string, nom: string, extra: Partial<ClientFields> = {}): ClientFields {
  return { ...emptyClientFields(), societe, nom, ...extra };
}

describe("client records", () => {
  it("stores the seven fields as typed and lists active clients by company name, then manager", async () => {
    const typed = fields("  Alpha  ", "Zied", {
      identifiant: "1234567A",
      ville: "Sfax",
      pays: "Tunisie",
      num_tel: "+216 20 000 000",
      email: "a@example.tn",
    });
    const alpha = await createClient(typed);
    await createClient(fields("Beta", "Mona"));
    await createClient(fields("Beta", "Ali"));

    const listed = await listActiveClients();
    expect(listed.map((c) => [c.societe, c.nom])).toEqual([
      ["  Alpha  ", "Zied"],
      ["Beta", "Ali"],
      ["Beta", "Mona"],
    ]);
    expect(clientFieldsOf(listed[0])).toEqual(typed);
    expect(listed[0]).toMatchObject({ id: alpha, is_active: 1 });

    await updateClient(alpha, fields("Alpha SARL", "Zied", { ville: "Tunis" }));
    const [edited] = await db.select("SELECT * FROM clients WHERE id = ?", [alpha]);
    expect(edited).toMatchObject({ societe: "Alpha SARL", ville: "Tunis", identifiant: "", email: "", is_active: 1 });
  });

  it("reads an absent identifiant as empty text in the form", () => {
    expect(clientFieldsOf({ id: 1, societe: "X", nom: "Y", identifiant: null })).toMatchObject({ identifiant: "" });
  });
});

describe("removal", () => {
  it("deletes a client named by nothing and gives the newest id out again", async () => {
    const first = await createClient(fields("Premier", "A"));
    const newest = await createClient(fields("Dernier", "B"));
    expect(await removeClient(newest)).toBe("deleted");
    expect(await db.select("SELECT id FROM clients")).toEqual([{ id: first }]);
    expect(await createClient(fields("Nouveau", "C"))).toBe(newest);
  });

  it("deactivates a client named only by a quotation, which still finds it", async () => {
    const id = await createClient(fields("Devis seul", "A"));
    await db.execute("INSERT INTO quotations (document_number, client_id, date) VALUES ('DEV-00001', ?, '2024-03-01')", [id]);
    expect(await removeClient(id)).toBe("deactivated");
    expect(await listActiveClients()).toEqual([]);
    const [shown] = await db.select<{ societe: string }>(
      "SELECT c.societe FROM quotations q JOIN clients c ON c.id = q.client_id",
    );
    expect(shown.societe).toBe("Devis seul");
  });

  // Each table that can name a client; the instrument of the opening situation has no foreign key,
  // so deleting its client would pass the instrument to the next client taking the freed id.
  it.each([
    ["an invoice", "INSERT INTO invoices (document_number, client_id, date) VALUES ('FC-00001', ?, '2024-03-01')"],
    ["a delivery note", "INSERT INTO delivery_notes (document_number, client_id, date) VALUES ('BL-00001', ?, '2024-03-01')"],
    ["a sales order", "INSERT INTO sales_orders (document_number, client_id, date) VALUES ('BC-00001', ?, '2024-03-01')"],
    ["a reglement", "INSERT INTO reglements (client_id, amount, date, payment_method) VALUES (?, 10, '2024-03-01', 'cash')"],
    [
      "a credit note",
      "INSERT INTO credit_notes (document_number, client_id, date, status, amount) VALUES ('FA-1-01', ?, '2024-03-01', 'available', 5)",
    ],
    ["a return note", "INSERT INTO return_notes (document_number, client_id, date) VALUES ('RT-00001', ?, '2024-03-01')"],
    [
      "an opening-situation instrument",
      `INSERT INTO portefeuille_items (type, reference, client_name, amount, payment_date, due_date, client_id)
       VALUES ('check', 'C1', 'Client', 100, '2024-01-01', '2024-02-01', ?)`,
    ],
  ])("deactivates a client named by %s and keeps its id taken", async (_what, insert) => {
    const id = await createClient(fields("Client", "Gérant"));
    await db.execute(insert, [id]);
    expect(await listClientIdsInUse()).toEqual(new Set([id]));
    expect(await removeClient(id)).toBe("deactivated");
    const [row] = await db.select<{ is_active: number }>("SELECT is_active FROM clients WHERE id = ?", [id]);
    expect(row.is_active).toBe(0);
    expect(await createClient(fields("Suivant", "X"))).toBe(id + 1);
  });
});

describe("picker filter", () => {
  const clients = [
    { id: 12, societe: "Alpha", nom: "Ali", num_tel: null },
    { id: 112, societe: "Beta", nom: "Mona", num_tel: "" },
    { id: 3, societe: "Gamma", nom: "Sami", num_tel: "+216 98 120 000" },
    { id: 4, societe: "Lot 12", nom: null, num_tel: null },
    { id: 5, societe: "Delta", nom: "Nizar", num_tel: "71 000 000" },
  ];

  it.each([
    ["12", [12, 112, 3, 4]],
    ["ALPHA", [12]],
    ["mona", [112]],
    ["", [12, 112, 3, 4, 5]],
    ["zzz", []],
  ])("search %j keeps %j", (search, ids) => {
    expect(filterClients(clients, search).map((c) => c.id)).toEqual(ids);
  });
});
