// "Numérotation des documents": one card per document counter, each saved at once.
import { Hash } from "lucide-react";
import type { Read } from "../../../kit/useRead";
import { setNextDocumentNumber, type CounterInfos, type CounterKind } from "../../services/documentCounters";
import { ReadShown } from "../ReadShown";
import { SettingsSection } from "../SettingsSection";
import { DocumentCounterCard, type CounterAccent } from "./DocumentCounterCard";

const CARDS: { kind: CounterKind; title: string; badgeLabel: string; accent: CounterAccent }[] = [
  { kind: "DEV", title: "Devis", badgeLabel: "Compteur Devis", accent: "slate" },
  { kind: "BC", title: "Bon de commande", badgeLabel: "Compteur BC", accent: "blue" },
  { kind: "BL", title: "Bon de livraison", badgeLabel: "Compteur BL", accent: "violet" },
  { kind: "FC", title: "Facture client", badgeLabel: "Compteur FC", accent: "amber" },
  { kind: "ENT", title: "Bon d'entrée", badgeLabel: "Compteur ENT", accent: "emerald" },
  { kind: "SOR", title: "Bon de sortie", badgeLabel: "Compteur SOR", accent: "amber" },
];

export interface NumberingSectionProps {
  // The six counters; read again after a card's save, whose failure then shows in place of the cards.
  counters: Read<CounterInfos | null>;
}

export function NumberingSection({ counters }: NumberingSectionProps) {
  return (
    <SettingsSection icon={Hash} title="Numérotation des documents">
      <p className="text-sm text-muted-foreground">
        Chaque type de document (<b>Devis</b>, <b>Bon de commande</b>, <b>Bon de livraison</b>, <b>Facture client</b>) dispose
        d'un <b>compteur totalement indépendant</b>, tout comme les <b>Bons d'entrée (ENT)</b> et les{" "}
        <b>Bons de sortie (SOR)</b>. Les références des factures fournisseurs (FF) sont saisies manuellement depuis le
        document fournisseur.
      </p>
      <ReadShown read={counters}>
        {(infos) => (
          <div className="grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-3">
            {CARDS.map((card) => (
              <DocumentCounterCard
                key={card.kind}
                title={card.title}
                badgeLabel={card.badgeLabel}
                prefix={card.kind}
                accent={card.accent}
                info={infos[card.kind]}
                onSave={async (next) => {
                  await setNextDocumentNumber(card.kind, next);
                  await counters.reload();
                }}
              />
            ))}
          </div>
        )}
      </ReadShown>
    </SettingsSection>
  );
}
