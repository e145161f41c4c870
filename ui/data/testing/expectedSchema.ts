// The stored shape of every table, as the engine reports it: one block per table, its columns in
// stored order ("name TYPE [PK] [NOT NULL] [DEFAULT value]"), then its foreign keys ("fk") and
// unique indexes ("unique"). Written out by hand from the table descriptions, not from the code.
import type { TableShape } from "./snapshot";

const CREATED = "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP";

const MAIN = `
products
id INTEGER PK
barcode TEXT
name TEXT NOT NULL
category TEXT
unite TEXT
buy_price REAL NOT NULL
sell_price REAL
stock_quantity INTEGER NOT NULL DEFAULT 0
stock REAL NOT NULL DEFAULT 0
is_consumable INTEGER NOT NULL DEFAULT 0
is_service INTEGER NOT NULL DEFAULT 0
is_active INTEGER NOT NULL DEFAULT 1
barcode_original TEXT
unique barcode

product_categories
id INTEGER PK
name TEXT NOT NULL
prefix_code TEXT NOT NULL
unique name
unique prefix_code

clients
id INTEGER PK
societe TEXT NOT NULL
nom TEXT NOT NULL
ville TEXT
pays TEXT
num_tel TEXT
email TEXT
identifiant TEXT
is_active INTEGER NOT NULL DEFAULT 1

quotations
id INTEGER PK
document_number TEXT NOT NULL
client_id INTEGER NOT NULL
date TEXT NOT NULL
status TEXT NOT NULL DEFAULT 'draft'
total_amount REAL NOT NULL DEFAULT 0
notes TEXT
${CREATED}
fk client_id -> clients(id)
unique document_number

quotation_items
id INTEGER PK
quotation_id INTEGER NOT NULL
product_id INTEGER NOT NULL
quantity INTEGER NOT NULL
unit_price REAL NOT NULL
total REAL NOT NULL
tva_rate REAL NOT NULL DEFAULT 19
remise REAL NOT NULL DEFAULT 0
fk product_id -> products(id)
fk quotation_id -> quotations(id) ON DELETE CASCADE

sales_orders
id INTEGER PK
document_number TEXT NOT NULL
client_id INTEGER NOT NULL
quotation_id INTEGER
date TEXT NOT NULL
status TEXT NOT NULL DEFAULT 'pending'
total_amount REAL NOT NULL DEFAULT 0
notes TEXT
${CREATED}
delivery_date TEXT
fk client_id -> clients(id)
fk quotation_id -> quotations(id)
unique document_number

sales_order_items
id INTEGER PK
sales_order_id INTEGER NOT NULL
product_id INTEGER NOT NULL
quantity INTEGER NOT NULL
unit_price REAL NOT NULL
total REAL NOT NULL
tva_rate REAL NOT NULL DEFAULT 19
remise REAL NOT NULL DEFAULT 0
fk product_id -> products(id)
fk sales_order_id -> sales_orders(id) ON DELETE CASCADE

delivery_notes
id INTEGER PK
document_number TEXT NOT NULL
client_id INTEGER NOT NULL
sales_order_id INTEGER
date TEXT NOT NULL
status TEXT NOT NULL DEFAULT 'pending'
notes TEXT
finalized_at TEXT
${CREATED}
warehouse_id INTEGER
flow_suffix_norm TEXT
bl_sequence INTEGER NOT NULL DEFAULT 1
invoice_id INTEGER
fk client_id -> clients(id)
fk invoice_id -> invoices(id)
fk sales_order_id -> sales_orders(id)
fk warehouse_id -> warehouses(id)
unique document_number

delivery_note_items
id INTEGER PK
delivery_note_id INTEGER NOT NULL
product_id INTEGER NOT NULL
quantity INTEGER NOT NULL
unit_price REAL
tva_rate REAL
remise REAL NOT NULL DEFAULT 0
fk delivery_note_id -> delivery_notes(id) ON DELETE CASCADE
fk product_id -> products(id)

return_notes
id INTEGER PK
document_number TEXT NOT NULL
client_id INTEGER NOT NULL
delivery_note_id INTEGER
date TEXT NOT NULL
status TEXT NOT NULL DEFAULT 'pending'
notes TEXT
finalized_at TEXT
${CREATED}
fk client_id -> clients(id)
fk delivery_note_id -> delivery_notes(id)
unique document_number

return_note_items
id INTEGER PK
return_note_id INTEGER NOT NULL
product_id INTEGER NOT NULL
quantity INTEGER NOT NULL
fk product_id -> products(id)
fk return_note_id -> return_notes(id) ON DELETE CASCADE

invoices
id INTEGER PK
document_number TEXT NOT NULL
client_id INTEGER NOT NULL
delivery_note_id INTEGER
date TEXT NOT NULL
status TEXT NOT NULL DEFAULT 'unpaid'
subtotal REAL NOT NULL DEFAULT 0
tva_rate REAL NOT NULL DEFAULT 0.19
tva_amount REAL NOT NULL DEFAULT 0
timbre_fiscal REAL NOT NULL DEFAULT 1.000
total_amount REAL NOT NULL DEFAULT 0
paid_amount REAL NOT NULL DEFAULT 0
notes TEXT
${CREATED}
sales_order_id INTEGER
from_delivery_notes INTEGER NOT NULL DEFAULT 0
fk client_id -> clients(id)
fk delivery_note_id -> delivery_notes(id)
fk sales_order_id -> sales_orders(id)
unique document_number

invoice_items
id INTEGER PK
invoice_id INTEGER NOT NULL
product_id INTEGER NOT NULL
quantity INTEGER NOT NULL
unit_price REAL NOT NULL
total REAL NOT NULL
tva_rate REAL NOT NULL DEFAULT 0
remise REAL NOT NULL DEFAULT 0
fk invoice_id -> invoices(id) ON DELETE CASCADE
fk product_id -> products(id)

credit_notes
id INTEGER PK
document_number TEXT NOT NULL
client_id INTEGER NOT NULL
invoice_id INTEGER
date TEXT NOT NULL
status TEXT NOT NULL DEFAULT 'pending'
amount REAL NOT NULL
notes TEXT
${CREATED}
subtotal REAL NOT NULL DEFAULT 0
tva_rate REAL NOT NULL DEFAULT 0
tva_amount REAL NOT NULL DEFAULT 0
total_amount REAL NOT NULL DEFAULT 0
used_amount REAL NOT NULL DEFAULT 0
refunded_amount REAL NOT NULL DEFAULT 0
flow_suffix_norm TEXT
avoir_sequence INTEGER NOT NULL DEFAULT 1
fk client_id -> clients(id)
fk invoice_id -> invoices(id)
unique document_number

credit_note_items
id INTEGER PK
credit_note_id INTEGER NOT NULL
product_id INTEGER NOT NULL
quantity INTEGER NOT NULL
unit_price REAL NOT NULL
total REAL NOT NULL
remise REAL NOT NULL DEFAULT 0
tva_rate REAL NOT NULL DEFAULT 0
return_to_stock INTEGER NOT NULL DEFAULT 0
fk credit_note_id -> credit_notes(id) ON DELETE CASCADE
fk product_id -> products(id)

credit_note_refunds
id INTEGER PK
credit_note_id INTEGER NOT NULL
amount REAL NOT NULL
date TEXT NOT NULL
payment_method TEXT NOT NULL
reference TEXT
bank TEXT
ccb TEXT
due_date TEXT
bank_account_id INTEGER
notes TEXT
${CREATED}
depense_id INTEGER
fk bank_account_id -> bank_accounts(id)
fk credit_note_id -> credit_notes(id) ON DELETE CASCADE
fk depense_id -> depenses(id)

bank_accounts
id INTEGER PK
account_name TEXT NOT NULL
bank_name TEXT NOT NULL
account_number TEXT NOT NULL
account_holder TEXT NOT NULL
account_type TEXT NOT NULL
starting_balance REAL NOT NULL DEFAULT 0

reglements
id INTEGER PK
client_id INTEGER NOT NULL
amount REAL NOT NULL
date TEXT NOT NULL
payment_method TEXT NOT NULL
notes TEXT
reference TEXT
bank TEXT
ccb TEXT
due_date TEXT
bank_account_destination_id INTEGER
destination TEXT
portefeuille_status TEXT
client_name_snapshot TEXT
invoice_suffix TEXT
invoice_id INTEGER
type TEXT NOT NULL DEFAULT 'reglement_facture'
sales_order_id INTEGER
counts_for_invoice INTEGER NOT NULL DEFAULT 1
credit_note_id INTEGER
amount_applied REAL NOT NULL DEFAULT 0
fk bank_account_destination_id -> bank_accounts(id)
fk client_id -> clients(id)
fk credit_note_id -> credit_notes(id)
fk invoice_id -> invoices(id)
fk sales_order_id -> sales_orders(id)

avance_allocations
id INTEGER PK
avance_reglement_id INTEGER NOT NULL
application_reglement_id INTEGER
invoice_id INTEGER NOT NULL
client_id INTEGER NOT NULL
amount REAL NOT NULL
date TEXT NOT NULL DEFAULT ''
created_by TEXT
${CREATED}
fk application_reglement_id -> reglements(id)
fk avance_reglement_id -> reglements(id)
fk client_id -> clients(id)
fk invoice_id -> invoices(id) ON DELETE CASCADE

recettes
id INTEGER PK
date TEXT NOT NULL
libelle TEXT NOT NULL
partie_versante TEXT
montant REAL NOT NULL
payment_method TEXT NOT NULL
reference TEXT
bank TEXT
ccb TEXT
due_date TEXT
bank_account_id INTEGER
${CREATED}
fk bank_account_id -> bank_accounts(id)

caisse_movements
id INTEGER PK
date TEXT NOT NULL
amount REAL NOT NULL
movement_type TEXT NOT NULL
source TEXT NOT NULL
reglement_id INTEGER
depense_id INTEGER
recette_id INTEGER
portefeuille_item_id INTEGER
${CREATED}
treasury_transfer_id INTEGER
credit_note_refund_id INTEGER
manual_releve_entry_id INTEGER
reference TEXT
fk manual_releve_entry_id -> manual_releve_entries(id)
fk portefeuille_item_id -> portefeuille_items(id) ON DELETE SET NULL
fk recette_id -> recettes(id) ON DELETE CASCADE

bank_account_movements
id INTEGER PK
bank_account_id INTEGER NOT NULL
date TEXT NOT NULL
amount REAL NOT NULL
movement_type TEXT NOT NULL
source TEXT NOT NULL
reglement_id INTEGER
depense_id INTEGER
recette_id INTEGER
portefeuille_item_id INTEGER
reference TEXT
${CREATED}
treasury_transfer_id INTEGER
credit_note_refund_id INTEGER
manual_releve_entry_id INTEGER
fk bank_account_id -> bank_accounts(id)
fk manual_releve_entry_id -> manual_releve_entries(id)
fk portefeuille_item_id -> portefeuille_items(id) ON DELETE SET NULL
fk recette_id -> recettes(id) ON DELETE CASCADE

portefeuille_items
id INTEGER PK
reglement_id INTEGER
recette_id INTEGER
depense_id INTEGER
origin TEXT NOT NULL DEFAULT 'client'
type TEXT NOT NULL
reference TEXT NOT NULL
client_name TEXT NOT NULL
amount REAL NOT NULL
payment_date TEXT NOT NULL
due_date TEXT NOT NULL
bank TEXT
ccb TEXT
invoice_id INTEGER
invoice_number TEXT
bank_account_id INTEGER
status TEXT NOT NULL DEFAULT 'en_portefeuille'
original_impaye_id INTEGER
resolved_by_reglement_id INTEGER
resolution_type TEXT
resolved_at TEXT
${CREATED}
client_id INTEGER
fk bank_account_id -> bank_accounts(id)
fk depense_id -> depenses(id)
fk invoice_id -> invoices(id)
fk recette_id -> recettes(id) ON DELETE CASCADE
fk reglement_id -> reglements(id) ON DELETE CASCADE
fk resolved_by_reglement_id -> reglements(id)

treasury_transfers
id INTEGER PK
transfer_type TEXT NOT NULL
date TEXT NOT NULL
amount REAL NOT NULL
reference TEXT
from_bank_account_id INTEGER
to_bank_account_id INTEGER
${CREATED}
fk from_bank_account_id -> bank_accounts(id)
fk to_bank_account_id -> bank_accounts(id)

manual_releve_entries
id INTEGER PK
scope TEXT NOT NULL
bank_account_id INTEGER
date TEXT NOT NULL
partie TEXT NOT NULL
libelle TEXT NOT NULL
movement_type TEXT NOT NULL
amount REAL NOT NULL
caisse_movement_id INTEGER
bank_movement_id INTEGER
${CREATED}
fk bank_account_id -> bank_accounts(id)

depenses
id INTEGER PK
date TEXT NOT NULL
compte TEXT NOT NULL
libelle TEXT NOT NULL
partie_prenante TEXT
objet TEXT
montant_ttc REAL NOT NULL
valeur_tva REAL NOT NULL DEFAULT 0
banque TEXT
type_reglement TEXT NOT NULL
ccb_num TEXT
reference TEXT
echeance TEXT
type_depense TEXT
bank_account_id INTEGER
reglement_id INTEGER
supplier_invoice_id INTEGER
${CREATED}
fk bank_account_id -> bank_accounts(id)
fk supplier_invoice_id -> supplier_invoices(id)

depense_libelles
id INTEGER PK
label TEXT NOT NULL
last_used_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
is_active INTEGER NOT NULL DEFAULT 1
unique label

fournisseurs
id INTEGER PK
societe TEXT NOT NULL
contact_person TEXT
phone TEXT
address TEXT
gerant TEXT
portable TEXT
web TEXT
postal_code TEXT
ville TEXT
pays TEXT
fax TEXT
type_identifiant TEXT
identifiant TEXT
activite TEXT
email TEXT
categorie_contribuable TEXT
date_naissance TEXT
pays_identifiant TEXT
is_resident INTEGER NOT NULL DEFAULT 1
is_active INTEGER NOT NULL DEFAULT 1

supplier_invoices
id INTEGER PK
document_number TEXT NOT NULL
fournisseur_id INTEGER NOT NULL
date TEXT NOT NULL
subtotal REAL NOT NULL DEFAULT 0
tva_rate REAL NOT NULL DEFAULT 0
tva_amount REAL NOT NULL DEFAULT 0
total_amount REAL NOT NULL DEFAULT 0
paid_amount REAL NOT NULL DEFAULT 0
notes TEXT
status TEXT NOT NULL DEFAULT 'recorded'
${CREATED}
fk fournisseur_id -> fournisseurs(id)

supplier_invoice_items
id INTEGER PK
supplier_invoice_id INTEGER NOT NULL
product_id INTEGER NOT NULL
quantity REAL NOT NULL
unit_price REAL NOT NULL
tva_rate REAL NOT NULL
total REAL NOT NULL
free_label TEXT
remise REAL NOT NULL DEFAULT 0
fk supplier_invoice_id -> supplier_invoices(id) ON DELETE CASCADE

supplier_purchase_orders
id INTEGER PK
document_number TEXT NOT NULL
fournisseur_id INTEGER NOT NULL
date TEXT NOT NULL
subtotal REAL NOT NULL DEFAULT 0
tva_rate REAL NOT NULL DEFAULT 0
tva_amount REAL NOT NULL DEFAULT 0
total_amount REAL NOT NULL DEFAULT 0
notes TEXT
status TEXT NOT NULL DEFAULT 'draft'
${CREATED}
fk fournisseur_id -> fournisseurs(id)

supplier_purchase_order_items
id INTEGER PK
supplier_purchase_order_id INTEGER NOT NULL
product_id INTEGER NOT NULL
quantity REAL NOT NULL
unit_price REAL NOT NULL
tva_rate REAL NOT NULL
total REAL NOT NULL
free_label TEXT
remise REAL NOT NULL DEFAULT 0
fk supplier_purchase_order_id -> supplier_purchase_orders(id) ON DELETE CASCADE

goods_receipts
id INTEGER PK
document_number TEXT NOT NULL
fournisseur_id INTEGER NOT NULL
date TEXT NOT NULL
subtotal REAL NOT NULL DEFAULT 0
tva_rate REAL NOT NULL DEFAULT 0
tva_amount REAL NOT NULL DEFAULT 0
total_amount REAL NOT NULL DEFAULT 0
notes TEXT
invoice_status TEXT NOT NULL DEFAULT 'non_transforme'
supplier_invoice_id INTEGER
stock_movement_group_id INTEGER
${CREATED}
fk fournisseur_id -> fournisseurs(id)

goods_receipt_items
id INTEGER PK
goods_receipt_id INTEGER NOT NULL
product_id INTEGER NOT NULL
quantity REAL NOT NULL
unit_price REAL NOT NULL
tva_rate REAL NOT NULL
total REAL NOT NULL
free_label TEXT
remise REAL NOT NULL DEFAULT 0
fk goods_receipt_id -> goods_receipts(id) ON DELETE CASCADE

employees
id INTEGER PK
first_name TEXT NOT NULL
last_name TEXT NOT NULL
cin TEXT NOT NULL
phone TEXT
email TEXT
address TEXT
position TEXT
salary_base REAL NOT NULL DEFAULT 0
salary_period TEXT NOT NULL DEFAULT 'monthly'
hire_date TEXT NOT NULL
is_active INTEGER NOT NULL DEFAULT 1
unique cin

employee_presence
id INTEGER PK
employee_id INTEGER NOT NULL
date TEXT NOT NULL
status TEXT NOT NULL
fk employee_id -> employees(id) ON DELETE CASCADE
unique employee_id, date

warehouses
id INTEGER PK
name TEXT NOT NULL

stock_movements
id INTEGER PK
product_id INTEGER NOT NULL
type TEXT NOT NULL
quantity REAL NOT NULL
source TEXT
reference_id INTEGER
warehouse_id INTEGER
created_at DATETIME DEFAULT CURRENT_TIMESTAMP
notes TEXT
group_id INTEGER
fk product_id -> products(id)
fk warehouse_id -> warehouses(id)

stock_movement_groups
id INTEGER PK
type TEXT NOT NULL
source TEXT
notes TEXT
created_at DATETIME DEFAULT CURRENT_TIMESTAMP
doc_number INTEGER
goods_receipt_id INTEGER
supplier_invoice_id INTEGER

company_settings
key TEXT PK
value TEXT NOT NULL DEFAULT ''
unique key
${["document_counter", "devis_document_counter", "bc_document_counter", "bl_document_counter", "fc_document_counter"]
  .map((name) => `\n${name}\nid INTEGER PK\nlast_number INTEGER NOT NULL DEFAULT 0\n`)
  .join("")}`;

const CONSUMABLES = `
schema_meta
key TEXT PK
value TEXT NOT NULL
unique key

consumable_articles
id INTEGER PK
barcode TEXT
name TEXT NOT NULL
category TEXT
unite TEXT
buy_price REAL NOT NULL
stock_quantity INTEGER NOT NULL DEFAULT 0
stock REAL NOT NULL DEFAULT 0
is_active INTEGER NOT NULL DEFAULT 1
unique barcode

consumable_stock_movements
id INTEGER PK
product_id INTEGER NOT NULL
type TEXT NOT NULL
quantity REAL NOT NULL
source TEXT
reference_id INTEGER
warehouse_id INTEGER
created_at DATETIME DEFAULT CURRENT_TIMESTAMP
notes TEXT
group_id INTEGER
fk product_id -> consumable_articles(id)
`;

function parse(text: string): Record<string, TableShape> {
  const shapes: Record<string, TableShape> = {};
  for (const block of text.trim().split(/\n\s*\n/)) {
    const [name, ...lines] = block.trim().split("\n");
    const shape: TableShape = { columns: [], keys: [], unique: [] };
    for (const line of lines) {
      if (line.startsWith("fk ")) shape.keys.push(line.slice(3));
      else if (line.startsWith("unique ")) shape.unique.push(line.slice(7));
      else shape.columns.push(line);
    }
    shape.keys.sort();
    shape.unique.sort();
    shapes[name] = shape;
  }
  return shapes;
}

export const EXPECTED_MAIN_SCHEMA = parse(MAIN);
export const EXPECTED_CONSUMABLES_SCHEMA = parse(CONSUMABLES);
