// "Gestion des codes-barres des articles": automatic codes or codes typed at creation.
import { Barcode } from "lucide-react";
import { ChoiceButton, SettingsSection } from "../SettingsSection";

export function BarcodeSection({ mode, onChange }: { mode: string; onChange: (mode: string) => void }) {
  return (
    <SettingsSection icon={Barcode} title="Gestion des codes-barres des articles">
      <div className="flex gap-2">
        <ChoiceButton chosen={mode !== "manual"} onClick={() => onChange("auto")}>
          Automatique
        </ChoiceButton>
        <ChoiceButton chosen={mode === "manual"} onClick={() => onChange("manual")}>
          Saisie manuelle
        </ChoiceButton>
      </div>
      <p className="text-sm text-muted-foreground">
        Automatique : le code est généré selon la catégorie (ex. B-0001, B-0002). Saisie manuelle : le code doit être saisi et
        être unique à la création de chaque article. Les codes existants ne sont jamais modifiés.
      </p>
    </SettingsSection>
  );
}
