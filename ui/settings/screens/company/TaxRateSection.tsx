// "Paramètres fiscaux": the default TVA rate, a preset or a custom number.
import { Percent } from "lucide-react";
import { DecimalInput, Label } from "../../../kit";
import { ChoiceButton, SettingsSection } from "../SettingsSection";

export const tvaRateChoices = ["0", "7", "13", "19"] as const;

// Compared as text: a stored "19.0" is not the preset "19".
export function isPresetRate(rate: string): boolean {
  return (tvaRateChoices as readonly string[]).includes(rate);
}

export interface TaxRate {
  custom: boolean;
  customText: string;
}

export interface TaxRateSectionProps {
  tvaRate: string;
  rate: TaxRate;
  onChange: (tvaRate: string, rate: TaxRate) => void;
}

export function TaxRateSection({ tvaRate, rate, onChange }: TaxRateSectionProps) {
  return (
    <SettingsSection icon={Percent} title="Paramètres fiscaux">
      <Label>TVA globale par défaut</Label>
      <div className="flex flex-wrap gap-2">
        {tvaRateChoices.map((choice) => (
          <ChoiceButton
            key={choice}
            chosen={!rate.custom && tvaRate === choice}
            onClick={() => onChange(choice, { custom: false, customText: "" })}
          >
            {choice}%
          </ChoiceButton>
        ))}
        <ChoiceButton chosen={rate.custom} onClick={() => onChange(rate.customText, { ...rate, custom: true })}>
          Personnalisé
        </ChoiceButton>
      </div>
      {rate.custom ? (
        <div className="space-y-1">
          <div className="relative w-40">
            <DecimalInput
              placeholder="0"
              aria-label="Taux TVA personnalisé"
              value={rate.customText}
              onChange={(event) => onChange(event.target.value, { custom: true, customText: event.target.value })}
              className="pr-8"
            />
            <span className="absolute right-3 top-5 -translate-y-1/2 text-sm text-muted-foreground">%</span>
          </div>
          <p className="text-xs text-muted-foreground">Saisir un taux TVA personnalisé</p>
        </div>
      ) : null}
      <p className="text-sm text-muted-foreground">
        Ce taux sera utilisé par défaut lors de la création de factures et de devis. Vous pourrez le modifier ponctuellement
        sur chaque document.
      </p>
    </SettingsSection>
  );
}
