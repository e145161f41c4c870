// One record type per table of both database files, named after its table, with the columns as
// the bridge answers them (INTEGER and REAL as numbers, TEXT and DATETIME as text, NULL as null).

export interface products {
  id: number;
  barcode: string | null;
  name: string;
  category: string | null;
  unite: string | null;
  buy_price: number;
  sell_price: number | null;
  stock_quantity: number;
  stock: number;
  is_consumable: number;
  is_service: number;
  is_active: number;
  barcode_original: string | null;
}

export interface clients {
  id: number;
  societe: string;
  nom: string;
  ville: string | null;
  pays: string | null;
  num_tel: string | null;
  email: string | null;
  identifiant: string | null;
  is_active: number;
}

export interface quotations {
  id: number;
  document_number: string;
  client_id: number;
  date: string;
  status: string;
  total_amount: number;
  notes: string | null;
  created_at: string;
}

export interface quotation_items {
  id: number;
  quotation_id: number;
  product_id: number;
  quantity: number;
  unit_price: number;
  total: number;
  tva_rate: number;
  remise: number;
}

export interface sales_orders {
  id: number;
  document_number: string;
  client_id: number;
  quotation_id: number | null;
  date: string;
  status: string;
  total_amount: number;
  notes: string | null;
  created_at: string;
  delivery_date: string | null;
}

export interface sales_order_items {
  id: number;
  sales_order_id: number;
  product_id: number;
  quantity: number;
  unit_price: number;
  total: number;
  tva_rate: number;
  remise: number;
}

export interface delivery_notes {
  id: number;
  document_number: string;
  client_id: number;
  sales_order_id: number | null;
  date: string;
  status: string;
  notes: string | null;
  finalized_at: string | null;
  created_at: string;
  warehouse_id: number | null;
  flow_suffix_norm: string | null;
  bl_sequence: number;
  invoice_id: number | null;
}

export interface delivery_note_items {
  id: number;
  delivery_note_id: number;
  product_id: number;
  quantity: number;
  unit_price: number | null;
  tva_rate: number | null;
  remise: number;
}

export interface return_notes {
  id: number;
  document_number: string;
  client_id: number;
  delivery_note_id: number | null;
  date: string;
  status: string;
  notes: string | null;
  finalized_at: string | null;
  created_at: string;
}

export interface return_note_items {
  id: number;
  return_note_id: number;
  product_id: number;
  quantity: number;
}

export interface invoices {
  id: number;
  document_number: string;
  client_id: number;
  delivery_note_id: number | null;
  date: string;
  status: string;
  subtotal: number;
  tva_rate: number;
  tva_amount: number;
  timbre_fiscal: number;
  total_amount: number;
  paid_amount: number;
  notes: string | null;
  created_at: string;
  sales_order_id: number | null;
  from_delivery_notes: number;
}

export interface invoice_items {
  id: number;
  invoice_id: number;
  product_id: number;
  quantity: number;
  unit_price: number;
  total: number;
  tva_rate: number;
  remise: number;
}

export interface credit_notes {
  id: number;
  document_number: string;
  client_id: number;
  invoice_id: number | null;
  date: string;
  status: string;
  amount: number;
  notes: string | null;
  created_at: string;
  subtotal: number;
  tva_rate: number;
  tva_amount: number;
  total_amount: number;
  used_amount: number;
  refunded_amount: number;
  flow_suffix_norm: string | null;
  avoir_sequence: number;
}

export interface credit_note_items {
  id: number;
  credit_note_id: number;
  product_id: number;
  quantity: number;
  unit_price: number;
  total: number;
  remise: number;
  tva_rate: number;
  return_to_stock: number;
}

export interface fournisseurs {
  id: number;
  societe: string;
  contact_person: string | null;
  phone: string | null;
  address: string | null;
  gerant: string | null;
  portable: string | null;
  web: string | null;
  postal_code: string | null;
  ville: string | null;
  pays: string | null;
  fax: string | null;
  type_identifiant: string | null;
  identifiant: string | null;
  activite: string | null;
  email: string | null;
  categorie_contribuable: string | null;
  date_naissance: string | null;
  pays_identifiant: string | null;
  is_resident: number;
  is_active: number;
}

export interface bank_accounts {
  id: number;
  account_name: string;
  bank_name: string;
  account_number: string;
  account_holder: string;
  account_type: string;
  starting_balance: number;
}

export interface supplier_invoices {
  id: number;
  document_number: string;
  fournisseur_id: number;
  date: string;
  subtotal: number;
  tva_rate: number;
  tva_amount: number;
  total_amount: number;
  paid_amount: number;
  notes: string | null;
  status: string;
  created_at: string;
}

export interface supplier_invoice_items {
  id: number;
  supplier_invoice_id: number;
  product_id: number;
  quantity: number;
  unit_price: number;
  tva_rate: number;
  total: number;
  free_label: string | null;
  remise: number;
}

export interface supplier_purchase_orders {
  id: number;
  document_number: string;
  fournisseur_id: number;
  date: string;
  subtotal: number;
  tva_rate: number;
  tva_amount: number;
  total_amount: number;
  notes: string | null;
  status: string;
  created_at: string;
}

export interface supplier_purchase_order_items {
  id: number;
  supplier_purchase_order_id: number;
  product_id: number;
  quantity: number;
  unit_price: number;
  tva_rate: number;
  total: number;
  free_label: string | null;
  remise: number;
}

export interface goods_receipts {
  id: number;
  document_number: string;
  fournisseur_id: number;
  date: string;
  subtotal: number;
  tva_rate: number;
  tva_amount: number;
  total_amount: number;
  notes: string | null;
  invoice_status: string;
  supplier_invoice_id: number | null;
  stock_movement_group_id: number | null;
  created_at: string;
}

export interface goods_receipt_items {
  id: number;
  goods_receipt_id: number;
  product_id: number;
  quantity: number;
  unit_price: number;
  tva_rate: number;
  total: number;
  free_label: string | null;
  remise: number;
}

export interface depenses {
  id: number;
  date: string;
  compte: string;
  libelle: string;
  partie_prenante: string | null;
  objet: string | null;
  montant_ttc: number;
  valeur_tva: number;
  banque: string | null;
  type_reglement: string;
  ccb_num: string | null;
  reference: string | null;
  echeance: string | null;
  type_depense: string | null;
  bank_account_id: number | null;
  reglement_id: number | null;
  supplier_invoice_id: number | null;
  created_at: string;
}

export interface depense_libelles {
  id: number;
  label: string;
  last_used_at: string;
  is_active: number;
}

export interface product_categories {
  id: number;
  name: string;
  prefix_code: string;
}

export interface credit_note_refunds {
  id: number;
  credit_note_id: number;
  amount: number;
  date: string;
  payment_method: string;
  reference: string | null;
  bank: string | null;
  ccb: string | null;
  due_date: string | null;
  bank_account_id: number | null;
  notes: string | null;
  created_at: string;
  depense_id: number | null;
}

export interface reglements {
  id: number;
  client_id: number;
  amount: number;
  date: string;
  payment_method: string;
  notes: string | null;
  reference: string | null;
  bank: string | null;
  ccb: string | null;
  due_date: string | null;
  bank_account_destination_id: number | null;
  destination: string | null;
  portefeuille_status: string | null;
  client_name_snapshot: string | null;
  invoice_suffix: string | null;
  invoice_id: number | null;
  type: string;
  sales_order_id: number | null;
  counts_for_invoice: number;
  credit_note_id: number | null;
  amount_applied: number;
}

export interface recettes {
  id: number;
  date: string;
  libelle: string;
  partie_versante: string | null;
  montant: number;
  payment_method: string;
  reference: string | null;
  bank: string | null;
  ccb: string | null;
  due_date: string | null;
  bank_account_id: number | null;
  created_at: string;
}

export interface caisse_movements {
  id: number;
  date: string;
  amount: number;
  movement_type: string;
  source: string;
  reglement_id: number | null;
  depense_id: number | null;
  recette_id: number | null;
  portefeuille_item_id: number | null;
  created_at: string;
  treasury_transfer_id: number | null;
  credit_note_refund_id: number | null;
  manual_releve_entry_id: number | null;
  reference: string | null;
}

export interface bank_account_movements {
  id: number;
  bank_account_id: number;
  date: string;
  amount: number;
  movement_type: string;
  source: string;
  reglement_id: number | null;
  depense_id: number | null;
  recette_id: number | null;
  portefeuille_item_id: number | null;
  reference: string | null;
  created_at: string;
  treasury_transfer_id: number | null;
  credit_note_refund_id: number | null;
  manual_releve_entry_id: number | null;
}

export interface portefeuille_items {
  id: number;
  reglement_id: number | null;
  recette_id: number | null;
  depense_id: number | null;
  origin: string;
  type: string;
  reference: string;
  client_name: string;
  amount: number;
  payment_date: string;
  due_date: string;
  bank: string | null;
  ccb: string | null;
  invoice_id: number | null;
  invoice_number: string | null;
  bank_account_id: number | null;
  status: string;
  original_impaye_id: number | null;
  resolved_by_reglement_id: number | null;
  resolution_type: string | null;
  resolved_at: string | null;
  created_at: string;
  client_id: number | null;
}

export interface treasury_transfers {
  id: number;
  transfer_type: string;
  date: string;
  amount: number;
  reference: string | null;
  from_bank_account_id: number | null;
  to_bank_account_id: number | null;
  created_at: string;
}

export interface employees {
  id: number;
  first_name: string;
  last_name: string;
  cin: string;
  phone: string | null;
  email: string | null;
  address: string | null;
  position: string | null;
  salary_base: number;
  salary_period: string;
  hire_date: string;
  is_active: number;
}

export interface employee_presence {
  id: number;
  employee_id: number;
  date: string;
  status: string;
}

export interface warehouses {
  id: number;
  name: string;
}

export interface stock_movements {
  id: number;
  product_id: number;
  type: string;
  quantity: number;
  source: string | null;
  reference_id: number | null;
  warehouse_id: number | null;
  created_at: string | null;
  notes: string | null;
  group_id: number | null;
}

export interface company_settings {
  key: string;
  value: string;
}

export interface avance_allocations {
  id: number;
  avance_reglement_id: number;
  application_reglement_id: number | null;
  invoice_id: number;
  client_id: number;
  amount: number;
  date: string;
  created_by: string | null;
  created_at: string;
}

export interface manual_releve_entries {
  id: number;
  scope: string;
  bank_account_id: number | null;
  date: string;
  partie: string;
  libelle: string;
  movement_type: string;
  amount: number;
  caisse_movement_id: number | null;
  bank_movement_id: number | null;
  created_at: string;
}

export interface stock_movement_groups {
  id: number;
  type: string;
  source: string | null;
  notes: string | null;
  created_at: string | null;
  doc_number: number | null;
  goods_receipt_id: number | null;
  supplier_invoice_id: number | null;
}

export interface document_counter {
  id: number;
  last_number: number;
}

export interface devis_document_counter {
  id: number;
  last_number: number;
}

export interface bc_document_counter {
  id: number;
  last_number: number;
}

export interface bl_document_counter {
  id: number;
  last_number: number;
}

export interface fc_document_counter {
  id: number;
  last_number: number;
}

export interface entree_stock_counter {
  id: number;
  last_number: number;
}

export interface sortie_stock_counter {
  id: number;
  last_number: number;
}

export interface schema_meta {
  key: string;
  value: string;
}

export interface consumable_articles {
  id: number;
  barcode: string | null;
  name: string;
  category: string | null;
  unite: string | null;
  buy_price: number;
  stock_quantity: number;
  stock: number;
  is_active: number;
}

export interface consumable_stock_movements {
  id: number;
  product_id: number;
  type: string;
  quantity: number;
  source: string | null;
  reference_id: number | null;
  warehouse_id: number | null;
  created_at: string | null;
  notes: string | null;
  group_id: number | null;
}
