// An expense as the expenses list reads it: a cash expense of 10.000 TND, with the fields a test sets.
import type { ExpenseListRow } from "../expenses/expenses";

export const expenseListRow = (extra: Partial<ExpenseListRow>): ExpenseListRow => ({
  id: 1,
  date: "2025-03-10",
  compte: "caisse",
  libelle: "Loyer",
  partie_prenante: null,
  objet: null,
  montant_ttc: 10,
  valeur_tva: 0,
  banque: null,
  type_reglement: "cash",
  ccb_num: null,
  reference: null,
  echeance: null,
  type_depense: null,
  bank_account_id: null,
  reglement_id: null,
  supplier_invoice_id: null,
  created_at: "2025-03-10 09:00:00",
  si_doc: null,
  fournisseur_nom: null,
  bank_account_name: null,
  bank_name_label: null,
  bank_account_number: null,
  ...extra,
});
