// The texts of a statement line. A movement stores none of its own: its counterparty ("partie")
// and description ("libellé") follow from its source and the record it links to, looked up in the
// maps of `MovementContext`; the first rule that holds wins, and a record that is gone falls back
// to the neutral texts.
import { roundMoney } from "../../data/money";
import type { bank_accounts, bank_account_movements, caisse_movements } from "../../data/records";
import { expenseCounterparty, expenseDisplayLabel } from "../expenses/expenses";

export type CaisseMovementRow = Pick<
  caisse_movements,
  | "id"
  | "date"
  | "amount"
  | "movement_type"
  | "source"
  | "reglement_id"
  | "depense_id"
  | "treasury_transfer_id"
  | "manual_releve_entry_id"
  | "recette_id"
  | "reference"
>;

export type BankMovementRow = CaisseMovementRow & Pick<bank_account_movements, "bank_account_id">;

export type StatementBankAccount = Pick<bank_accounts, "id" | "bank_name" | "account_name" | "starting_balance">;

export interface StatementLine {
  id: string;
  date: string;
  compteBancaire?: string;
  partie: string;
  libelle: string;
  debit: number;
  credit: number;
  manualEntryId?: number;
}

export interface ReglementContext {
  id: number;
  client_display: string;
  invoice_doc: string | null;
  order_doc: string | null;
  type: string;
  reference: string | null;
}

export interface ExpenseContext {
  libelle: string;
  partie_prenante: string | null;
  type_depense: string | null;
  si_doc: string | null;
  fournisseur_nom: string | null;
}

export interface TransferContext {
  transfer_type: string;
  from_bank_account_id: number | null;
  to_bank_account_id: number | null;
  from_label: string;
  to_label: string;
}

export interface InstrumentContext {
  type: string;
  reference: string;
}

export interface RecetteContext {
  libelle: string;
  partie_versante: string | null;
  payment_method: string;
  reference: string | null;
}

export interface StandaloneInstrumentContext {
  client_name: string | null;
  type: string;
}

export interface ManualEntryTexts {
  partie: string;
  libelle: string;
}

export interface MovementContext {
  regMap: Map<number, ReglementContext>;
  depMap: Map<number, ExpenseContext>;
  trMap: Map<number, TransferContext>;
  portMap: Map<number, InstrumentContext>;
  recMap: Map<number, RecetteContext>;
  standaloneMap: Map<string, StandaloneInstrumentContext>;
}

const trimmed = (text: string | null | undefined) => (text ?? "").trim();

// The name of a bank account on statements.
export function bankAccountLabel(account: Pick<bank_accounts, "bank_name" | "account_name"> | null | undefined): string {
  if (!account) return "Banque";
  const bank = trimmed(account.bank_name);
  const name = trimmed(account.account_name);
  if (bank && name) return `Banque ${bank} — ${name}`;
  if (bank) return `Banque ${bank}`;
  return name || "Compte bancaire";
}

export function reglementMovementLabel(reglement: ReglementContext): string {
  if (reglement.type === "reglement_impaye") return `Règlement impayé N° ${trimmed(reglement.reference) || reglement.id}`;
  if (reglement.invoice_doc) return `Règ. fact. N° ${reglement.invoice_doc}`;
  if (reglement.type === "avance" && reglement.order_doc) return `Avance BC N° ${reglement.order_doc}`;
  if (reglement.type === "avance") return "Avance client";
  return "Règlement client";
}

const REGLEMENT_SOURCES = new Set(["reglement_facture", "avance", "reglement_impaye"]);
const REFERENCED_RECEIPT_METHODS = new Set(["check", "traite", "transfer"]);

interface Texts {
  partie: string;
  libelle: string;
}

// Fixed words and a reference, trimmed so that an empty reference leaves no trailing blank.
const withReference = (words: string, reference: string | null | undefined) => `${words} ${reference ?? ""}`.trim();

const withParenthesis = (libelle: string, reference: string) => (reference ? `${libelle} (${reference})` : libelle);

// The line's amount is the movement's to the millime, as the statement shows it and sums it.
function lineOf(prefix: string, movement: CaisseMovementRow, texts: Texts): StatementLine {
  const amount = roundMoney(movement.amount);
  const credit = movement.movement_type === "credit";
  const line: StatementLine = {
    id: `${prefix}-${movement.id}`,
    date: movement.date,
    partie: texts.partie,
    libelle: texts.libelle,
    debit: credit ? 0 : amount,
    credit: credit ? amount : 0,
  };
  if (movement.manual_releve_entry_id !== null && movement.manual_releve_entry_id !== undefined) {
    line.manualEntryId = movement.manual_releve_entry_id;
  }
  return line;
}

// Texts shared by both tables: a payment, an expense, a manual line.
function commonTexts(movement: CaisseMovementRow, context: MovementContext, manual: Map<number, ManualEntryTexts>): Texts | null {
  const reglement = movement.reglement_id ? context.regMap.get(movement.reglement_id) : undefined;
  if (REGLEMENT_SOURCES.has(movement.source) && reglement) {
    return { partie: reglement.client_display, libelle: reglementMovementLabel(reglement) };
  }
  const expense = movement.source === "depense" && movement.depense_id ? context.depMap.get(movement.depense_id) : undefined;
  if (expense) return { partie: expenseCounterparty(expense), libelle: expenseDisplayLabel(expense) };
  if (movement.source === "manual_releve" && movement.manual_releve_entry_id) {
    const entry = manual.get(movement.manual_releve_entry_id);
    return { partie: entry?.partie ?? "Saisie manuelle", libelle: entry?.libelle ?? "Ligne relevé" };
  }
  return null;
}

// The words of an instrument cashed ("Encaissement") or remitted ("Remise"); null when the type
// has no wording of its own.
function instrumentWords(type: string, verb: "Encaissement" | "Remise", otherAsTraite: boolean): string | null {
  if (type === "check") return `${verb} chèque`;
  if (type === "traite" || otherAsTraite) return `${verb} traite`;
  return null;
}

function caisseTexts(movement: CaisseMovementRow, context: MovementContext, manual: Map<number, ManualEntryTexts>): Texts {
  const common = commonTexts(movement, context, manual);
  if (common) return common;
  const neutral = { partie: "Trésorerie", libelle: "Mouvement de caisse" };
  const transfer =
    movement.source === "treasury_transfer" && movement.treasury_transfer_id ? context.trMap.get(movement.treasury_transfer_id) : undefined;
  if (transfer) {
    if (transfer.transfer_type === "bank_to_caisse") return { partie: transfer.from_label, libelle: "Alimentation caisse" };
    if (transfer.transfer_type === "caisse_to_bank") return { partie: transfer.to_label, libelle: "Versement à la banque" };
    return { partie: "Trésorerie interne", libelle: "Mouvement de caisse" };
  }
  if (movement.source === "instrument_encaisse") return cashedInstrumentTexts(movement, context, neutral, "Encaissement");
  const receipt = movement.source === "recette" && movement.recette_id ? context.recMap.get(movement.recette_id) : undefined;
  if (receipt) {
    const reference = REFERENCED_RECEIPT_METHODS.has(receipt.payment_method) ? trimmed(receipt.reference) : "";
    return { partie: trimmed(receipt.partie_versante) || "Recette", libelle: withParenthesis(receipt.libelle, reference) };
  }
  return neutral;
}

// An instrument turned into money: at the cash box ("Encaissement") or at the bank ("Remise").
// Only the bank line of a receipt's instrument takes the movement's own reference first.
function cashedInstrumentTexts(
  movement: CaisseMovementRow,
  context: MovementContext,
  neutral: Texts,
  verb: "Encaissement" | "Remise",
): Texts {
  const fallback = `${verb} instrument`;
  if (movement.reglement_id) {
    const reglement = context.regMap.get(movement.reglement_id);
    const instrument = context.portMap.get(movement.reglement_id);
    const words = instrument ? instrumentWords(instrument.type, verb, false) : null;
    return {
      partie: reglement ? reglement.client_display : neutral.partie,
      libelle: words && instrument ? withReference(words, instrument.reference) : fallback,
    };
  }
  if (movement.recette_id) {
    const receipt = context.recMap.get(movement.recette_id);
    if (!receipt) return { partie: "Recette", libelle: fallback };
    const reference = verb === "Remise" ? trimmed(movement.reference) || trimmed(receipt.reference) : trimmed(receipt.reference);
    return { partie: trimmed(receipt.partie_versante) || "Recette", libelle: withParenthesis(receipt.libelle, reference) };
  }
  const reference = trimmed(movement.reference);
  const standalone = reference ? context.standaloneMap.get(reference) : undefined;
  if (!standalone) return { partie: neutral.partie, libelle: fallback };
  return {
    partie: trimmed(standalone.client_name) || "Client",
    libelle: withReference(instrumentWords(standalone.type, verb, true)!, reference),
  };
}

export function describeCaisseMovement(
  movement: CaisseMovementRow,
  context: MovementContext,
  manual: Map<number, ManualEntryTexts>,
): StatementLine {
  return lineOf("cm", movement, caisseTexts(movement, context, manual));
}

const withoutBankWord = (label: string) => label.replace(/^Banque /, "");

function transferTexts(transfer: TransferContext, accountId: number): Texts {
  const isFrom = transfer.from_bank_account_id !== null && Number(transfer.from_bank_account_id) === accountId;
  const isTo = transfer.to_bank_account_id !== null && Number(transfer.to_bank_account_id) === accountId;
  const type = transfer.transfer_type;
  if (type === "caisse_to_bank" && isTo) return { partie: "Caisse", libelle: "Versement à la banque" };
  if (type === "bank_to_caisse" && isFrom) return { partie: "Caisse", libelle: "Retrait banque vers caisse" };
  if (type === "bank_to_bank" && isFrom) return { partie: transfer.to_label, libelle: `Virement vers ${withoutBankWord(transfer.to_label)}` };
  if (type === "bank_to_bank" && isTo) {
    return { partie: transfer.from_label, libelle: `Virement depuis ${withoutBankWord(transfer.from_label)}` };
  }
  if (type === "bank_to_bank") return { partie: "Trésorerie interne", libelle: "Virement CCB à CCB" };
  return { partie: "Trésorerie interne", libelle: "Transfert interne" };
}

function bankTexts(movement: BankMovementRow, context: MovementContext, manual: Map<number, ManualEntryTexts>): Texts {
  const common = commonTexts(movement, context, manual);
  if (common) return common;
  const neutral = { partie: "Trésorerie", libelle: "Mouvement bancaire" };
  if (movement.source === "depense" && !movement.depense_id) {
    // An opening engagement cleared by the bank carries only its instrument's reference.
    const reference = trimmed(movement.reference);
    const standalone = reference ? context.standaloneMap.get(reference) : undefined;
    if (standalone) {
      const words = standalone.type === "check" ? "Chèque émis" : "Traite émise";
      return { partie: trimmed(standalone.client_name) || "Tiers", libelle: withReference(words, reference) };
    }
    return neutral;
  }
  const transfer =
    movement.source === "treasury_transfer" && movement.treasury_transfer_id ? context.trMap.get(movement.treasury_transfer_id) : undefined;
  if (transfer) return transferTexts(transfer, Number(movement.bank_account_id));
  if (movement.source === "instrument_encaisse") return cashedInstrumentTexts(movement, context, neutral, "Remise");
  const receipt = movement.source === "recette" && movement.recette_id ? context.recMap.get(movement.recette_id) : undefined;
  if (receipt) {
    const reference = REFERENCED_RECEIPT_METHODS.has(receipt.payment_method)
      ? trimmed(movement.reference) || trimmed(receipt.reference)
      : "";
    return { partie: trimmed(receipt.partie_versante) || "Recette", libelle: withParenthesis(receipt.libelle, reference) };
  }
  return neutral;
}

// `account` is the movement's account, or nothing when it is not in the list of accounts.
export function describeBankMovement(
  movement: BankMovementRow,
  account: Pick<bank_accounts, "bank_name" | "account_name"> | null | undefined,
  context: MovementContext,
  manual: Map<number, ManualEntryTexts>,
): StatementLine {
  const line = lineOf("bm", movement, bankTexts(movement, context, manual));
  line.compteBancaire = account ? bankAccountLabel(account) : `Compte #${movement.bank_account_id}`;
  return line;
}
