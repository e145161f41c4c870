// The three sections of the withholding declaration dialog: the payments found by month, the
// settings with the beneficiary as stored, and the preview of each month that will be declared.
import { AlertTriangle } from "lucide-react";
import { formatDate } from "../../data/dates";
import { formatAmount } from "../../data/money";
import { DecimalInput, Label, NativeSelect } from "../../kit";
import { normalizeIdentifierType, normalizeResidentFlag, normalizeTaxpayerCategory, supplierIdentifierTypes } from "../services/supplierIdentity";
import { findWithholdingCode, groupWithholdingCodesByCategory, withholdingTvaChoices, type WithholdingTvaChoice } from "./withholdingCodes";
import type { WithholdingConfig, WithholdingContext } from "./withholdingComputation";
import type { WithholdingMonthPreview, WithholdingValidation } from "./withholdingValidation";

const MONTH_NAMES = ["Janvier", "Février", "Mars", "Avril", "Mai", "Juin", "Juillet", "Août", "Septembre", "Octobre", "Novembre", "Décembre"];

// "Mars 2024".
export function formatDeclarationMonth(annee: string, mois: string): string {
  return `${MONTH_NAMES[Number(mois) - 1] ?? mois} ${annee}`;
}

export const formatMillimes = (millimes: number) => formatAmount(millimes / 1000);

const plural = (count: number, word: string) => `${word}${count > 1 ? "s" : ""}`;

// The label of the stored identifier type; an empty or unknown type reads as a matricule.
export function identifierTypeLabel(stored: unknown): string {
  const type = normalizeIdentifierType(stored);
  return type === "1" ? "Matricule fiscal" : supplierIdentifierTypes[type].label;
}

// A stored birth date as the certificate writes it; "dd/mm/yyyy" text is kept (the date display
// would show it as "—"), and an unreadable one is shown as stored so that it can be corrected.
const shownBirthDate = (stored: string) => (/^\d{4}-\d{2}-\d{2}/.test(stored) ? formatDate(stored.slice(0, 10)) : stored);

const text = (value: unknown) => (value === null || value === undefined ? "" : String(value)).trim();

export function PaymentsSection({ context, previews }: { context: WithholdingContext; previews: WithholdingMonthPreview[] }) {
  const { ff } = context;
  return (
    <section className="space-y-2">
      <h3 className="font-semibold">1. Paiements détectés</h3>
      <div className="rounded-md border bg-muted/40 p-3 text-sm">
        <div>
          Facture {ff.document_number} du {formatDate(ff.date)}
        </div>
        <div>Fournisseur {text(context.fournisseur.societe)}</div>
        <div>
          TTC {formatAmount(ff.total_amount)} · HT {formatAmount(ff.subtotal)} · TVA {formatAmount(ff.tva_amount)}
        </div>
      </div>
      {context.payments.length === 0 ? (
        <div className="rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900">
          Aucun paiement enregistré pour cette facture — rien à déclarer.
        </div>
      ) : (
        previews.map((month) => (
          <div
            key={`${month.annee}-${month.mois}`}
            data-testid={`rs-month-${month.annee}-${month.mois}`}
            className={`rounded-md border p-3 text-sm ${month.eligible ? "" : "border-amber-300 bg-amber-50"}`}
          >
            <div className="flex items-center justify-between gap-2">
              <div className="flex items-center gap-2">
                <span className="font-medium">
                  {formatDeclarationMonth(month.annee, month.mois)} — {month.nbPayments} {plural(month.nbPayments, "paiement")}
                </span>
                {!month.eligible && <span className="rounded bg-amber-200 px-2 py-0.5 text-xs text-amber-900">Seuil non atteint</span>}
              </div>
              <span className="font-mono text-xs">{month.eligible ? month.fileName : "Ignoré (aucun fichier généré)"}</span>
            </div>
            <div className="text-muted-foreground">
              Cumul mensuel TTC : {formatAmount(month.monthSumTTC)}
              {month.seuil !== undefined && ` · seuil ${formatAmount(month.seuil)}`}
              {month.eligible && ` · 1 certificat · ${month.nbPayments} ${plural(month.nbPayments, "opération")}`}
            </div>
          </div>
        ))
      )}
    </section>
  );
}

export interface ConfigurationSectionProps {
  context: WithholdingContext;
  code: string;
  rateText: string;
  config: WithholdingConfig;
  validation: WithholdingValidation;
  onCodeChange: (code: string) => void;
  onRateTextChange: (text: string) => void;
  onCnpcChange: (on: boolean) => void;
  onPChargeChange: (on: boolean) => void;
  onActeDepotChange: (value: 0 | 1) => void;
  onRetenueTvaChange: (value: WithholdingTvaChoice) => void;
}

const CODE_GROUPS = groupWithholdingCodesByCategory();

export function ConfigurationSection(props: ConfigurationSectionProps) {
  const { context, code, rateText, config, validation } = props;
  const supplier = context.fournisseur;
  const locked = config.cnpc !== 1;
  const identifier = text(supplier.identifiant);
  const birthDate = text(supplier.date_naissance);
  return (
    <section className="space-y-3">
      <h3 className="font-semibold">2. Configuration RS</h3>
      <div className="space-y-1">
        <Label htmlFor="rs-code">Type d'opération *</Label>
        <NativeSelect id="rs-code" value={code} onChange={(event) => props.onCodeChange(event.currentTarget.value)}>
          {CODE_GROUPS.map((group) => (
            <optgroup key={group.categorie} label={group.categorie}>
              {group.items.map((row) => (
                <option key={row.code} value={row.code}>
                  {`${row.code} — ${row.tauxRS.toFixed(2)}%${row.beneficiaire === "non-resident" ? " (non-résident)" : ""}`}
                </option>
              ))}
            </optgroup>
          ))}
        </NativeSelect>
        <p className="text-xs text-muted-foreground">{findWithholdingCode(code)?.designation}</p>
      </div>
      <div className="space-y-1">
        <Label htmlFor="rs-rate">TauxRS (%) *</Label>
        <DecimalInput
          id="rs-rate"
          negative
          value={rateText}
          disabled={locked}
          onChange={(event) => props.onRateTextChange(event.currentTarget.value)}
        />
        <p className="text-xs text-muted-foreground">{locked ? "Verrouillé sur le taux du code" : "Modifiable (convention fiscale)"}</p>
      </div>
      <fieldset className="space-y-1">
        <legend className="text-sm font-medium">Acte de dépôt</legend>
        <div className="flex gap-4 text-sm">
          {([0, 1] as const).map((value) => (
            <label key={value} className="flex items-center gap-2">
              <input type="radio" name="rs-acte" checked={config.acteDepot === value} onChange={() => props.onActeDepotChange(value)} />
              {value === 0 ? "Initial (0)" : "Rectificatif (1)"}
            </label>
          ))}
        </div>
      </fieldset>
      <fieldset className="space-y-1">
        <legend className="text-sm font-medium">Options</legend>
        <div className="flex gap-4 text-sm">
          <label className="flex items-center gap-2">
            <input type="checkbox" checked={config.cnpc === 1} onChange={(event) => props.onCnpcChange(event.currentTarget.checked)} />
            CNPC (convention fiscale)
          </label>
          <label className="flex items-center gap-2">
            <input type="checkbox" checked={config.pCharge === 1} onChange={(event) => props.onPChargeChange(event.currentTarget.checked)} />
            P_Charge (prise en charge)
          </label>
        </div>
      </fieldset>
      <div className="space-y-1">
        <Label htmlFor="rs-tva">Retenue TVA</Label>
        <NativeSelect
          id="rs-tva"
          value={config.retenueTVA}
          onChange={(event) => props.onRetenueTvaChange(event.currentTarget.value as WithholdingTvaChoice)}
        >
          {withholdingTvaChoices.map((choice) => (
            <option key={choice.value} value={choice.value}>
              {choice.label}
            </option>
          ))}
        </NativeSelect>
        <p className="text-xs text-muted-foreground">
          <strong>25%</strong> : cas spécifiques (marché public).
          <br />
          <strong>100%</strong> : non-résident.
        </p>
      </div>
      <div className="rounded-md border p-3 text-sm" data-testid="rs-beneficiary">
        <div className="flex items-center justify-between">
          <span className="font-medium">Bénéficiaire (fiche fournisseur)</span>
          <span className="text-xs text-muted-foreground">Modifiable dans « Gestion des fournisseurs »</span>
        </div>
        <div>Type d'identifiant : {identifierTypeLabel(supplier.type_identifiant)}</div>
        <div>Catégorie : {normalizeTaxpayerCategory(supplier.categorie_contribuable, supplier.type_identifiant)}</div>
        <div>Identifiant : {identifier ? identifier : <span className="text-red-600">non renseigné</span>}</div>
        {birthDate && <div>Date de naissance : {shownBirthDate(birthDate)}</div>}
        {text(supplier.pays_identifiant) && <div>Pays : {text(supplier.pays_identifiant)}</div>}
        <div>Statut : {normalizeResidentFlag(supplier.is_resident) === 0 ? "Non résident" : "Résident"}</div>
        <div>Raison sociale : {text(supplier.societe)}</div>
        {text(supplier.activite) && <div>Activité : {text(supplier.activite)}</div>}
        {text(supplier.address) && <div>Adresse : {text(supplier.address)}</div>}
        <div>Email : {text(supplier.email) || "—"}</div>
        <div>Tél. : {text(supplier.portable) || "—"}</div>
      </div>
      {validation.errors.map((message) => (
        <div key={message} role="alert" className="flex gap-2 rounded-md border border-red-300 bg-red-50 p-2 text-sm text-red-800">
          <AlertTriangle className="h-4 w-4 shrink-0" />
          {message}
        </div>
      ))}
      {validation.warnings.map((message) => (
        <div key={message} className="flex gap-2 rounded-md border border-amber-300 bg-amber-50 p-2 text-sm text-amber-900" data-testid="rs-warning">
          <AlertTriangle className="h-4 w-4 shrink-0" />
          {message}
        </div>
      ))}
    </section>
  );
}

export function PreviewSection({ previews, rateText, config }: { previews: WithholdingMonthPreview[]; rateText: string; config: WithholdingConfig }) {
  const eligible = previews.filter((month) => month.eligible);
  if (eligible.length === 0) return null;
  return (
    <section className="space-y-2">
      <h3 className="font-semibold">3. Aperçu des calculs</h3>
      {eligible.map((month) => (
        <div key={`${month.annee}-${month.mois}`} className="rounded-md border p-3 text-sm" data-testid={`rs-preview-${month.annee}-${month.mois}`}>
          <div className="font-medium">{formatDeclarationMonth(month.annee, month.mois)}</div>
          <div>HT : {formatMillimes(month.totals.totalMontantHT)}</div>
          <div>TVA : {formatMillimes(month.totals.totalMontantTVA)}</div>
          <div>TTC : {formatMillimes(month.totals.totalMontantTTC)}</div>
          <div>
            RS ({rateText}%) : {formatMillimes(month.totals.totalMontantRS)}
          </div>
          {config.retenueTVA !== "none" && month.totals.totalTaxeAdditionnelle > 0 && (
            <div>
              {config.retenueTVA === "RSTVA100" ? "RSTVA100 (100%)" : "RSTVA25 (25%)"} : {formatMillimes(month.totals.totalTaxeAdditionnelle)}
            </div>
          )}
          <div>Net servi : {formatMillimes(month.totals.totalMontantNetServi)}</div>
        </div>
      ))}
    </section>
  );
}
