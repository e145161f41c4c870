// The rows of a busy shop's books over `years` years ending today, made in memory with a seeded
// random draw so that every run makes the same books: clients (one big one), articles, suppliers,
// quotations, delivery notes each billed by one invoice, direct invoices, their payments (cash,
// transfer, cheque), expenses, supplier invoices and stock entries and exits. Amounts are computed
// with the sales totals the services use; each invoice's paid amount and status follow from its
// payments by the invoice status rule; each article's stock is the sum of its movements. Beside
// the rows, the figures the dashboard should show for them.
import { clientDisplayNameOf } from "../../ui/data/clientName";
import { toLocalIsoDate } from "../../ui/data/dates";
import { normalizeDocumentNumber } from "../../ui/data/documentNumbers";
import { computeInvoiceStatus } from "../../ui/data/invoiceStatus";
import { roundMoney, toMillimes } from "../../ui/data/money";
import { buildMonthBuckets } from "../../ui/dashboard/services/dashboardData";
import { computeDocumentTotals, TIMBRE_FISCAL_AMOUNT } from "../../ui/sales/services/totals";
import { formatSalesDocumentNumber } from "../../ui/sales/services/salesNumbers";

export type Row = unknown[];

export interface Table {
  name: string;
  columns: string[];
  rows: Row[];
  consumables?: boolean; // in the consumables file rather than the main one
}

// What the dashboard reads, as the generator summed it.
export interface ShopSums {
  today: string;
  totalArticles: number;
  lowStock: number;
  entriesToday: number;
  exitsToday: number;
  cashBalance: number;
  bankBalance: number;
  bankAccountCount: number;
  months: { ym: string; count: number }[];
}

export interface ShopCounts {
  invoices: number;
  invoiceLines: number;
  payments: number;
  expenses: number;
  stockMovements: number;
  deliveryNotes: number;
  quotations: number;
  clients: number;
  bigClientLines: number; // invoices and payments of the biggest client: its statement's lines
  supplierInvoices: number;
}

export interface ShopPlan {
  tables: Table[];
  // Run once every table is written: the links that go both ways (a delivery note and its invoice).
  links: string[];
  sums: ShopSums;
  counts: ShopCounts;
  stockGroups: { in: number; out: number }; // the last entry and exit numbers
  bigClient: string;
}

// A figure given for one year and for five, in between (and beyond) on the line through both.
const sized = (years: number, one: number, five: number) => Math.round(one + ((five - one) * (years - 1)) / 4);

function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const TOWNS = ["Tunis", "Sfax", "Sousse", "Nabeul", "Bizerte", "Gabès", "Monastir", "Kairouan", "Ariana", "Béja"];
const FIRST = ["Mohamed", "Ahmed", "Sami", "Leila", "Amel", "Karim", "Nour", "Walid", "Hela", "Yassine", "Rim", "Anis"];
const LAST = ["Ben Ali", "Trabelsi", "Jlassi", "Gharbi", "Mejri", "Chaabane", "Ayari", "Hammami", "Sassi", "Bouazizi"];
const TRADES = ["Quincaillerie", "Bâtiment", "Électricité", "Plomberie", "Menuiserie", "Peinture", "Travaux", "Commerce"];
const CATEGORIES = [
  ["Visserie", "VIS"],
  ["Outillage", "OUT"],
  ["Électricité", "ELE"],
  ["Plomberie", "PLB"],
  ["Peinture", "PNT"],
  ["Quincaillerie", "QCQ"],
] as const;
const KINDS = ["Vis", "Perceuse", "Câble", "Tube", "Pinceau", "Serrure", "Cheville", "Disque", "Robinet", "Interrupteur"];
const EXPENSE_LABELS = ["Loyer", "Électricité STEG", "Eau SONEDE", "Carburant", "Transport", "Téléphone", "Fournitures", "Entretien"];
const BANKS = ["BIAT", "STB", "BNA", "Attijari", "Amen Bank"];
const QUOTATION_STATUSES = ["draft", "sent", "accepted", "rejected"];

function addDays(day: string, days: number): string {
  const [year, month, date] = day.split("-").map(Number);
  return toLocalIsoDate(new Date(year, month - 1, date + days));
}

export function planBusyShop(years: number, now: Date = new Date()): ShopPlan {
  const draw = random(20261216 + years);
  const pick = <T>(list: readonly T[]): T => list[Math.floor(draw() * list.length)];
  const between = (low: number, high: number) => low + Math.floor(draw() * (high - low + 1));
  const today = toLocalIsoDate(now);
  const span = Math.round(years * 365);
  const first = addDays(today, -span + 1);
  // The day of the i-th of n documents, spread over the period in order, the last one today.
  const dayOf = (i: number, n: number) => addDays(first, n > 1 ? Math.floor((i * (span - 1)) / (n - 1)) : span - 1);
  const capped = (day: string) => (day > today ? today : day);

  const invoiceCount = sized(years, 10_000, 50_000);
  const noteCount = sized(years, 6_000, 20_000);
  const paymentTarget = sized(years, 12_000, 58_500);
  const expenseCount = sized(years, 4_000, 20_000);
  const movementTarget = sized(years, 60_000, 300_000);
  const quotationCount = sized(years, 3_000, 12_000);
  const supplierInvoiceCount = sized(years, 500, 2_500);
  // A register and a catalogue at full size from the first year on, so that the pickers and the
  // clients page are measured at it.
  const clientCount = 5_000;
  const productCount = 3_000;
  const supplierCount = 80;
  // The biggest client's share of invoices and payments: about 8,000 statement lines at five years.
  const bigShare = 8_000 / (50_000 + 58_500);

  // Clients, the first one the big client.
  const clients: Row[] = [];
  const clientNames: string[] = [];
  for (let id = 1; id <= clientCount; id++) {
    const societe = id === 1 ? "Grand Bazar du Sahel" : `${pick(TRADES)} ${pick(LAST)} ${id}`;
    const nom = `${pick(FIRST)} ${pick(LAST)}`;
    clients.push([id, societe, nom, pick(TOWNS), "Tunisie", `7${String(1_000_000 + id * 37).slice(-7)}`, null, `${1_000_000 + id}A`, 1]);
    clientNames.push(clientDisplayNameOf(societe, nom));
  }
  const clientOf = () => (draw() < bigShare ? 1 : between(2, clientCount));

  // Articles in categories, each with a buy and a sell price in millimes.
  const categories = CATEGORIES.map(([name, prefix], i) => [i + 1, name, prefix]);
  const products: { id: number; name: string; category: string; code: string; buy: number; sell: number }[] = [];
  for (let id = 1; id <= productCount; id++) {
    const [category, prefix] = CATEGORIES[id % CATEGORIES.length];
    const buy = between(500, 60_000);
    products.push({
      id,
      name: `${pick(KINDS)} ${category.toLowerCase()} modèle ${id}`,
      category,
      code: `${prefix}${String(id).padStart(5, "0")}`,
      buy,
      sell: Math.round((buy * between(120, 160)) / 100),
    });
  }
  const stock = new Array<number>(productCount + 1).fill(0);

  const suppliers: Row[] = [];
  for (let id = 1; id <= supplierCount; id++) {
    suppliers.push([id, `Fournisseur ${pick(LAST)} ${id}`, `${pick(FIRST)} ${pick(LAST)}`, `7${String(2_000_000 + id).slice(-7)}`, pick(TOWNS), 1, 1]);
  }

  const bankAccounts: Row[] = [
    [1, "Compte courant", "BIAT", "08 006 0123456789 12", "Velmora SARL", "manager", 25_000],
    [2, "Compte associé", "STB", "10 101 0987654321 34", "Velmora SARL", "associe", 5_000],
  ];
  let bankBalance = toMillimes(30_000); // in millimes, as every sum below
  let cashBalance = 0;
  let entriesToday = 0;
  let exitsToday = 0;

  // Lines of one sales document: 1 to 5 articles (about 2.9 on average), TVA 19 %.
  const linesPlan = [1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5];
  const documentLines = () =>
    Array.from({ length: pick(linesPlan) }, () => {
      const product = products[between(0, productCount - 1)];
      return { product, quantity: between(1, 5), unit_price: product.sell / 1000, tva_rate: 19, remise: 0 };
    });

  const quotations: Row[] = [];
  const quotationItems: Row[] = [];
  for (let i = 0; i < quotationCount; i++) {
    const id = i + 1;
    const lines = documentLines().map((line) => ({ ...line, total: roundMoney(line.quantity * line.unit_price) }));
    const { totalAmount } = computeDocumentTotals(lines, { stamp: TIMBRE_FISCAL_AMOUNT, mode: "document", givenLineTotals: true });
    const day = dayOf(i, quotationCount);
    quotations.push([id, formatSalesDocumentNumber("DEV", id), clientOf(), day, pick(QUOTATION_STATUSES), totalAmount, "", `${day} 09:00:00`]);
    for (const line of lines) {
      quotationItems.push([quotationItems.length + 1, id, line.product.id, line.quantity, line.unit_price, line.total, 19, 0]);
    }
  }

  // Invoices: the delivery notes' invoices spread among the direct ones, all in number order.
  const invoices: Row[] = [];
  const invoiceItems: Row[] = [];
  const notes: Row[] = [];
  const noteItems: Row[] = [];
  const movements: Row[] = [];
  const payments: Row[] = [];
  const cashMovements: Row[] = [];
  const bankMovements: Row[] = [];
  const instruments: Row[] = [];
  const months = buildMonthBuckets(12, now);
  const monthCounts = new Map(months.map((bucket) => [bucket.ym, 0]));
  let bigClientLines = 0;
  // Every invoice but the unpaid ones gets a payment; some of the paid ones two.
  const paidFully = 0.85;
  const partly = 0.05;
  const split = Math.max(0, (paymentTarget - (paidFully + partly) * invoiceCount) / (paidFully * invoiceCount));
  for (let i = 0; i < invoiceCount; i++) {
    const id = i + 1;
    const number = formatSalesDocumentNumber("FC", id);
    const clientId = clientOf();
    const day = dayOf(i, invoiceCount);
    const lines = documentLines();
    const totals = computeDocumentTotals(lines, { stamp: TIMBRE_FISCAL_AMOUNT, mode: "document" });
    const fromNote = notes.length < noteCount && Math.floor(((i + 1) * noteCount) / invoiceCount) > notes.length;
    let noteId: number | null = null;
    if (fromNote) {
      noteId = notes.length + 1;
      notes.push([noteId, formatSalesDocumentNumber("BL", noteId), clientId, null, day, "finalized", "", `${day}T10:00:00.000Z`, `${day} 09:30:00`, null, null, 1, null]);
      for (const line of lines) {
        noteItems.push([noteItems.length + 1, noteId, line.product.id, line.quantity, line.unit_price, 19, 0]);
        movements.push([movements.length + 1, line.product.id, "OUT", line.quantity, "bl", noteId, null, `${day} 10:00:00`, null, null]);
        stock[line.product.id] -= line.quantity;
      }
    }
    lines.forEach((line, k) => {
      invoiceItems.push([invoiceItems.length + 1, id, line.product.id, line.quantity, line.unit_price, totals.lineTotals[k], 19, 0]);
    });
    if (monthCounts.has(day.slice(0, 7))) monthCounts.set(day.slice(0, 7), monthCounts.get(day.slice(0, 7))! + 1);
    if (clientId === 1) bigClientLines += 1;

    // Its payments: the whole total in one or two, part of it, or nothing.
    const fate = draw();
    const amounts: number[] = [];
    if (fate < paidFully) {
      if (draw() < split && totals.totalAmount > 1) {
        const firstPart = roundMoney(Math.floor(totals.totalAmount * 400) / 1000);
        amounts.push(firstPart, roundMoney(totals.totalAmount - firstPart));
      } else {
        amounts.push(totals.totalAmount);
      }
    } else if (fate < paidFully + partly) {
      amounts.push(roundMoney(Math.floor(totals.totalAmount * 500) / 1000));
    }
    let paid = 0;
    amounts.forEach((amount, k) => {
      const paymentId = payments.length + 1;
      const payDay = addDays(day, between(0, 45) + k * 20);
      // Not due yet: the invoice waits for it.
      if (payDay > today) return;
      const method = draw() < 0.5 ? "cash" : draw() < 0.7 ? "transfer" : "check";
      const account = method === "transfer" ? (draw() < 0.8 ? 1 : 2) : null;
      const reference = method === "cash" ? null : `${method === "check" ? "CH" : "VIR"}-${String(paymentId).padStart(7, "0")}`;
      const bank = method === "check" ? pick(BANKS) : null;
      const dueDate = method === "check" ? capped(addDays(payDay, 30)) : null;
      const destination = method === "cash" ? "caisse" : method === "transfer" ? "bank" : "portefeuille";
      payments.push([
        paymentId, clientId, id, "reglement_facture", amount, payDay, method, reference, bank, null, dueDate, account,
        destination, method === "check" ? "en_portefeuille" : null, clientNames[clientId - 1], normalizeDocumentNumber(number),
      ]);
      if (method === "cash") {
        cashMovements.push([payDay, amount, "credit", "reglement_facture", paymentId, null, null]);
        cashBalance += toMillimes(amount);
      } else if (method === "transfer") {
        bankMovements.push([account, payDay, amount, "credit", "reglement_facture", paymentId, null, reference]);
        bankBalance += toMillimes(amount);
      } else {
        instruments.push([paymentId, "client", "check", reference, clientNames[clientId - 1], amount, payDay, dueDate, bank, id, number, "en_portefeuille"]);
      }
      if (payDay === today) entriesToday += toMillimes(amount);
      if (clientId === 1) bigClientLines += 1;
      paid = roundMoney(paid + amount);
    });
    const status = computeInvoiceStatus(totals.totalAmount, paid, null);
    invoices.push([
      id, number, clientId, noteId, null, noteId === null ? 0 : 1, day, status, totals.subtotal, totals.tvaRatio,
      totals.tvaAmount, totals.timbreFiscal, totals.totalAmount, paid, "", `${day} 10:00:00`,
    ]);
  }

  // Expenses: cash ones from the till, the others by transfer from the first account.
  const expenses: Row[] = [];
  for (let i = 0; i < expenseCount; i++) {
    const id = i + 1;
    const day = dayOf(i, expenseCount);
    const amount = between(20_000, 900_000) / 1000;
    const cash = draw() < 0.6;
    const supplier = suppliers[between(0, supplierCount - 1)][1] as string;
    const reference = cash ? null : `VIR-D${String(id).padStart(6, "0")}`;
    expenses.push([
      id, day, cash ? "caisse" : "banque", pick(EXPENSE_LABELS), supplier, null, amount, roundMoney((amount * 19) / 119),
      null, cash ? "cash" : "transfer", null, reference, null, "charge", cash ? null : 1, `${day} 11:00:00`,
    ]);
    if (cash) {
      cashMovements.push([day, amount, "debit", "depense", null, id, null]);
      cashBalance -= toMillimes(amount);
    } else {
      bankMovements.push([1, day, amount, "debit", "depense", null, id, reference]);
      bankBalance -= toMillimes(amount);
    }
    if (day === today) exitsToday += toMillimes(amount);
  }

  // Supplier invoices, each entering its lines into stock through an entry of its own.
  const supplierInvoices: Row[] = [];
  const supplierItems: Row[] = [];
  const groups: Row[] = [];
  let entryNumber = 0;
  let exitNumber = 0;
  for (let i = 0; i < supplierInvoiceCount; i++) {
    const id = i + 1;
    const day = dayOf(i, supplierInvoiceCount);
    const stamp = `${day}T08:00:00`;
    const lines = Array.from({ length: 8 }, () => {
      const product = products[between(0, productCount - 1)];
      const quantity = between(20, 80);
      return { product, quantity, price: product.buy / 1000, total: roundMoney((quantity * product.buy) / 1000) };
    });
    const subtotal = roundMoney(lines.reduce((sum, line) => sum + line.total, 0));
    const tva = roundMoney(subtotal * 0.19);
    supplierInvoices.push([id, `FF-${day.slice(0, 4)}-${String(id).padStart(5, "0")}`, between(1, supplierCount), day, subtotal, 0.19, tva, roundMoney(subtotal + tva), 0, null, "recorded"]);
    const groupId = groups.length + 1;
    groups.push([groupId, "IN", "facture_fournisseur", null, stamp, ++entryNumber, null, id]);
    for (const line of lines) {
      supplierItems.push([supplierItems.length + 1, id, line.product.id, line.quantity, line.price, 19, line.total, null, 0]);
      movements.push([movements.length + 1, line.product.id, "IN", line.quantity, "facture_fournisseur", id, null, stamp, null, groupId]);
      stock[line.product.id] += line.quantity;
    }
  }

  // Stock entries and exits by hand, five lines each, up to the movements' figure.
  const handGroups = Math.max(0, Math.round((movementTarget - movements.length) / 5));
  for (let i = 0; i < handGroups; i++) {
    const day = dayOf(i, handGroups);
    const stamp = `${day}T${String(8 + (i % 10)).padStart(2, "0")}:15:00`;
    const entry = draw() < 0.55;
    const source = entry ? pick(["achat", "manual", "retour"]) : "sortie_stock";
    const groupId = groups.length + 1;
    groups.push([groupId, entry ? "IN" : "OUT", source, null, stamp, entry ? ++entryNumber : ++exitNumber, null, null]);
    for (let k = 0; k < 5; k++) {
      const product = products[between(0, productCount - 1)];
      const quantity = entry ? between(5, 30) : between(1, 8);
      movements.push([movements.length + 1, product.id, entry ? "IN" : "OUT", quantity, source, null, null, stamp, null, groupId]);
      stock[product.id] += entry ? quantity : -quantity;
    }
  }

  const productRows = products.map((p) => [p.id, p.code, p.name, p.category, "pièce", p.buy / 1000, p.sell / 1000, 0, stock[p.id], 0, 0, 1]);
  const labels = EXPENSE_LABELS.map((label, i) => [i + 1, label, `${today} 08:00:00`, 1]);

  const tables: Table[] = [
    { name: "product_categories", columns: ["id", "name", "prefix_code"], rows: categories },
    {
      name: "products",
      columns: ["id", "barcode", "name", "category", "unite", "buy_price", "sell_price", "stock_quantity", "stock", "is_consumable", "is_service", "is_active"],
      rows: productRows,
    },
    { name: "clients", columns: ["id", "societe", "nom", "ville", "pays", "num_tel", "email", "identifiant", "is_active"], rows: clients },
    { name: "fournisseurs", columns: ["id", "societe", "contact_person", "phone", "address", "is_resident", "is_active"], rows: suppliers },
    {
      name: "bank_accounts",
      columns: ["id", "account_name", "bank_name", "account_number", "account_holder", "account_type", "starting_balance"],
      rows: bankAccounts,
    },
    { name: "quotations", columns: ["id", "document_number", "client_id", "date", "status", "total_amount", "notes", "created_at"], rows: quotations },
    { name: "quotation_items", columns: ["id", "quotation_id", "product_id", "quantity", "unit_price", "total", "tva_rate", "remise"], rows: quotationItems },
    {
      name: "delivery_notes",
      columns: [
        "id", "document_number", "client_id", "sales_order_id", "date", "status", "notes", "finalized_at", "created_at", "warehouse_id",
        "flow_suffix_norm", "bl_sequence", "invoice_id",
      ],
      rows: notes,
    },
    { name: "delivery_note_items", columns: ["id", "delivery_note_id", "product_id", "quantity", "unit_price", "tva_rate", "remise"], rows: noteItems },
    {
      name: "invoices",
      columns: [
        "id", "document_number", "client_id", "delivery_note_id", "sales_order_id", "from_delivery_notes", "date", "status", "subtotal",
        "tva_rate", "tva_amount", "timbre_fiscal", "total_amount", "paid_amount", "notes", "created_at",
      ],
      rows: invoices,
    },
    { name: "invoice_items", columns: ["id", "invoice_id", "product_id", "quantity", "unit_price", "total", "tva_rate", "remise"], rows: invoiceItems },
    {
      name: "reglements",
      columns: [
        "id", "client_id", "invoice_id", "type", "amount", "date", "payment_method", "reference", "bank", "ccb", "due_date",
        "bank_account_destination_id", "destination", "portefeuille_status", "client_name_snapshot", "invoice_suffix",
      ],
      rows: payments,
    },
    {
      name: "portefeuille_items",
      columns: ["reglement_id", "origin", "type", "reference", "client_name", "amount", "payment_date", "due_date", "bank", "invoice_id", "invoice_number", "status"],
      rows: instruments,
    },
    { name: "depense_libelles", columns: ["id", "label", "last_used_at", "is_active"], rows: labels },
    {
      name: "depenses",
      columns: [
        "id", "date", "compte", "libelle", "partie_prenante", "objet", "montant_ttc", "valeur_tva", "banque", "type_reglement", "ccb_num",
        "reference", "echeance", "type_depense", "bank_account_id", "created_at",
      ],
      rows: expenses,
    },
    { name: "caisse_movements", columns: ["date", "amount", "movement_type", "source", "reglement_id", "depense_id", "reference"], rows: cashMovements },
    {
      name: "bank_account_movements",
      columns: ["bank_account_id", "date", "amount", "movement_type", "source", "reglement_id", "depense_id", "reference"],
      rows: bankMovements,
    },
    {
      name: "supplier_invoices",
      columns: ["id", "document_number", "fournisseur_id", "date", "subtotal", "tva_rate", "tva_amount", "total_amount", "paid_amount", "notes", "status"],
      rows: supplierInvoices,
    },
    {
      name: "supplier_invoice_items",
      columns: ["id", "supplier_invoice_id", "product_id", "quantity", "unit_price", "tva_rate", "total", "free_label", "remise"],
      rows: supplierItems,
    },
    {
      name: "stock_movement_groups",
      columns: ["id", "type", "source", "notes", "created_at", "doc_number", "goods_receipt_id", "supplier_invoice_id"],
      rows: groups,
    },
    {
      name: "stock_movements",
      columns: ["id", "product_id", "type", "quantity", "source", "reference_id", "warehouse_id", "created_at", "notes", "group_id"],
      rows: movements,
    },
  ];

  return {
    tables,
    links: ["UPDATE delivery_notes SET invoice_id = (SELECT i.id FROM invoices i WHERE i.delivery_note_id = delivery_notes.id)"],
    sums: {
      today,
      totalArticles: productCount,
      lowStock: products.filter((p) => stock[p.id] < 5).length,
      entriesToday: entriesToday / 1000,
      exitsToday: exitsToday / 1000,
      cashBalance: cashBalance / 1000,
      bankBalance: bankBalance / 1000,
      bankAccountCount: bankAccounts.length,
      months: months.map((bucket) => ({ ym: bucket.ym, count: monthCounts.get(bucket.ym) ?? 0 })),
    },
    counts: {
      invoices: invoices.length,
      invoiceLines: invoiceItems.length,
      payments: payments.length,
      expenses: expenses.length,
      stockMovements: movements.length,
      deliveryNotes: notes.length,
      quotations: quotations.length,
      clients: clients.length,
      bigClientLines,
      supplierInvoices: supplierInvoices.length,
    },
    stockGroups: { in: entryNumber, out: exitNumber },
    bigClient: clientNames[0],
  };
}
