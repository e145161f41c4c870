// The sidebar's menu tree: top-level entries, groups with their entries, and the statements
// sub-group inside the treasury group.
import {
  ArrowLeftRight,
  Building2,
  CalendarCheck,
  ChartColumn,
  CircleUser,
  ClipboardList,
  CreditCard,
  FileSpreadsheet,
  FileText,
  History,
  House,
  Landmark,
  List,
  Settings,
  Package,
  ShoppingCart,
  TrendingUp,
  Users,
  Wallet,
  Wrench,
  type LucideIcon,
} from "lucide-react";
import type { ViewId } from "./views";

export type GroupKey = "vente" | "employes" | "fournisseurs" | "tresorerie" | "releves" | "statistiques" | "utilitaires";

export interface ViewEntry {
  kind: "view";
  label: string;
  view: ViewId;
  icon?: LucideIcon;
}

export interface SubGroup {
  kind: "subgroup";
  key: GroupKey;
  label: string;
  icon: LucideIcon;
  entries: ViewEntry[];
}

export interface Group {
  kind: "group";
  key: GroupKey;
  label: string;
  icon: LucideIcon;
  entries: (ViewEntry | SubGroup)[];
  // A closed group draws a marker under its header while it holds the current view.
  marksCurrent?: boolean;
}

export type MenuItem = ViewEntry | Group;

const view = (label: string, id: ViewId, icon?: LucideIcon): ViewEntry => ({ kind: "view", label, view: id, icon });

export const MENU: MenuItem[] = [
  view("Tableau de bord", "dashboard", House),
  view("Article", "inventory", Package),
  {
    kind: "group",
    key: "vente",
    label: "Vente",
    icon: ShoppingCart,
    entries: [
      view("Devis", "quotations"),
      view("Bon de commande", "sales-orders"),
      view("Bon de livraison", "delivery-notes"),
      view("Facture client", "invoices"),
      view("Facture d'avoir", "credit-notes"),
    ],
  },
  view("Clients", "clients", Users),
  {
    kind: "group",
    key: "employes",
    label: "Employés",
    icon: CircleUser,
    entries: [view("Liste des employés", "employees", CircleUser), view("Présence", "presence", CalendarCheck)],
  },
  {
    kind: "group",
    key: "fournisseurs",
    label: "Fournisseurs",
    icon: Building2,
    entries: [
      view("Liste des fournisseurs", "fournisseurs", List),
      view("Bon de commande", "supplier-purchase-orders", FileText),
      view("Bon de réception", "goods-receipts", FileText),
      view("Factures fournisseurs", "supplier-invoices", FileText),
    ],
  },
  view("Dépenses", "depenses", Wallet),
  view("Recettes", "recettes", TrendingUp),
  {
    kind: "group",
    key: "tresorerie",
    label: "Trésorerie",
    icon: Landmark,
    marksCurrent: true,
    entries: [
      view("Portefeuille", "tresorerie-portefeuille", Landmark),
      view("Instruments bancaires", "tresorerie-banque", Landmark),
      view("Impayés", "tresorerie-impayes", Landmark),
      view("Mouvements", "tresorerie-mouvements", ArrowLeftRight),
      {
        kind: "subgroup",
        key: "releves",
        label: "Relevés",
        icon: ClipboardList,
        entries: [
          view("Relevé de caisse", "tresorerie-releve-caisse"),
          view("Relevé par CCB", "tresorerie-releve-ccb"),
          view("Relevé des CCB", "tresorerie-releves-ccbs"),
        ],
      },
    ],
  },
  view("Règlements", "reglements", CreditCard),
  {
    kind: "group",
    key: "statistiques",
    label: "Statistiques",
    icon: ChartColumn,
    entries: [view("Vente", "statistiques-vente", ShoppingCart), view("Achat", "statistiques-achat", Building2)],
  },
  view("États", "etats", FileSpreadsheet),
  // The access entries of this group are drawn by the sidebar itself.
  {
    kind: "group",
    key: "utilitaires",
    label: "Utilitaires",
    icon: Wrench,
    marksCurrent: true,
    entries: [view("Ancienne situation", "ancienne-situation", History)],
  },
];

export const FOOTER_ENTRY: ViewEntry = view("Paramètres", "parametres", Settings);

export const INITIAL_OPEN_GROUPS: Record<GroupKey, boolean> = {
  vente: true,
  employes: true,
  fournisseurs: true,
  tresorerie: true,
  releves: true,
  statistiques: true,
  utilitaires: false,
};

function viewsOf(entries: (ViewEntry | SubGroup)[]): ViewId[] {
  return entries.flatMap((entry) => (entry.kind === "view" ? [entry.view] : viewsOf(entry.entries)));
}

// The groups to open when `view` becomes current: the group that holds it and, for the treasury,
// its statements sub-group as well (any treasury view reopens both). Empty for a top-level view.
export function groupsToOpen(view: ViewId): GroupKey[] {
  for (const item of MENU) {
    if (item.kind === "group" && groupHolds(item, view)) {
      return [item.key, ...item.entries.flatMap((entry) => (entry.kind === "subgroup" ? [entry.key] : []))];
    }
  }
  return [];
}

export function groupHolds(group: Group | SubGroup, view: ViewId): boolean {
  return viewsOf(group.entries).includes(view);
}
