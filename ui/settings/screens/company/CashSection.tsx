// "Caisse": the opening balance of the cash box, and the balance read at mount and after each save.
import { Wallet } from "lucide-react";
import { DecimalInput, Label } from "../../../kit";
import { ReadFailure } from "../../../kit/readFailure";
import type { Read } from "../../../kit/useRead";
import { SettingsSection } from "../SettingsSection";

export interface CashSectionProps {
  startingBalance: string;
  balance: Read<number>;
  onChange: (value: string) => void;
}

export function CashSection({ startingBalance, balance, onChange }: CashSectionProps) {
  return (
    <SettingsSection icon={Wallet} title="Caisse">
      <div className="space-y-1">
        <Label htmlFor="settings-caisse">Somme de départ de caisse</Label>
        <DecimalInput
          id="settings-caisse"
          className="w-48"
          value={startingBalance}
          onChange={(event) => onChange(event.target.value)}
        />
        <p className="text-xs text-muted-foreground">Solde d'ouverture utilisé comme base des calculs de caisse.</p>
      </div>
      {balance.failure !== null ? (
        <ReadFailure reason={balance.failure} onRetry={balance.reload} className="items-start" />
      ) : (
        <p className="text-sm" data-testid="caisse-balance">
          Solde caisse actuel: {balance.value.toFixed(3)} TND
        </p>
      )}
    </SettingsSection>
  );
}
