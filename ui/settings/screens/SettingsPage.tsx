// The settings page (view "parametres"): the company settings record edited in memory and written
// by "Enregistrer", and the sections that save by themselves.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { Check } from "lucide-react";
import type { Warehouse } from "../../articles/services/types";
import { defaultCompanySettings, loadCompanySettings, type CompanySettings } from "../../data/companySettings";
import { Button } from "../../kit";
import { ReadFailure } from "../../kit/readFailure";
import { useRead } from "../../kit/useRead";
import { getCaisseBalance } from "../../treasury/cash/balances";
import { chooseLogoFile } from "../services/companyLogo";
import { loadCounterInfos, type CounterInfos } from "../services/documentCounters";
import { senderAddress } from "../services/emailAccount";
import { loadWarehouseSettings, saveAllSettings, type WarehouseSettings } from "../services/settingsSave";
import { BankAccountsPanel } from "./bank/BankAccountsPanel";
import { BarcodeSection } from "./company/BarcodeSection";
import { CashSection } from "./company/CashSection";
import { CompanySection } from "./company/CompanySection";
import { isPresetRate, TaxRateSection, type TaxRate } from "./company/TaxRateSection";
import { EmailSendingSection } from "./email/EmailSendingSection";
import { NumberingSection } from "./numbering/NumberingSection";
import { PasswordChangeSection } from "./security/PasswordChangeSection";
import { readProtectionFlags, SecuritySection, type ProtectionFlags } from "./security/SecuritySection";
import { type SaveStatus } from "./SettingsSection";
import { StockModeSection } from "./stock/StockModeSection";
import { UpdateSection } from "./UpdateSection";
import { useAdoptedAnswer } from "./useAdoptedAnswer";
import { failureText } from "../../host/failureText";

const SAVED = "Paramètres enregistrés avec succès.";
const SAVE_FAILED = "Erreur lors de l'enregistrement.";

export function SettingsPage() {
  // Every read starts at once; only the settings record holds the page behind its loading line.
  const record = useRead<CompanySettings | null>(loadCompanySettings, null, "the company settings");
  const protections = useRead<ProtectionFlags | null>(readProtectionFlags, null, "the protections");
  const warehouses = useRead<WarehouseSettings | null>(loadWarehouseSettings, null, "the warehouses");
  const caisseBalance = useRead(getCaisseBalance, 0, "the cash balance");
  const counters = useRead<CounterInfos | null>(loadCounterInfos, null, "the document counters");
  const [settings, setSettings] = useState<CompanySettings>({ ...defaultCompanySettings });
  const [rate, setRate] = useState<TaxRate>({ custom: false, customText: "" });
  const [status, setStatus] = useState<SaveStatus>("idle");
  const [message, setMessage] = useState("");
  const [names, setNames] = useState<string[]>([]);
  const [storedWarehouses, setStoredWarehouses] = useState<Warehouse[]>([]);
  const [chosenDefault, setChosenDefault] = useState("");
  const statusTimer = useRef<ReturnType<typeof setTimeout>>(undefined);

  useAdoptedAnswer(record.value, (loaded) => {
    setSettings(loaded);
    setRate(isPresetRate(loaded.tva_rate) ? { custom: false, customText: "" } : { custom: true, customText: loaded.tva_rate });
  });
  useAdoptedAnswer(warehouses.value, (stored) => {
    setNames(stored.names);
    setStoredWarehouses(stored.warehouses);
    setChosenDefault(stored.chosenDefault);
  });
  useEffect(() => () => clearTimeout(statusTimer.current), []);

  const set = (key: keyof CompanySettings, value: string) => setSettings((current) => ({ ...current, [key]: value }));

  const pickCompanyLogo = async () => {
    try {
      const path = await chooseLogoFile();
      if (path !== null) set("logo_path", path);
    } catch (error) {
      console.error("Failed to open file dialog:", error);
    }
  };

  const settle = (next: SaveStatus, text: string, after: number) => {
    setStatus(next);
    setMessage(text);
    clearTimeout(statusTimer.current);
    statusTimer.current = setTimeout(() => setStatus("idle"), after);
  };

  const saveAllSettingsNow = async () => {
    setStatus("saving");
    setMessage("");
    try {
      const written = await saveAllSettings(settings, { names, chosenDefault });
      setSettings((current) => ({ ...current, default_warehouse_id: written.default_warehouse_id }));
      void caisseBalance.reload();
      settle("success", SAVED, 3000);
      await warehouses.reload();
    } catch (error) {
      console.error("Failed to save settings:", error);
      settle("error", failureText(error, SAVE_FAILED), 4000);
    }
  };

  const title = (
    <div>
      <h1 className="text-2xl font-bold">Paramètres</h1>
      <p className="text-muted-foreground">Configurez les informations de votre société et les paramètres fiscaux.</p>
    </div>
  );
  // The record holds what the global save writes: without it, nothing of the page is offered, so
  // that the defaults are never saved over the stored identity.
  if (record.failure !== null) {
    return (
      <div className="mx-auto w-full max-w-3xl space-y-6 p-6">
        {title}
        <ReadFailure reason={record.failure} onRetry={record.reload} />
      </div>
    );
  }
  if (record.value === null) {
    return <div className="flex h-full items-center justify-center text-muted-foreground">Chargement des paramètres…</div>;
  }

  const sections: ReactNode[] = [
    <CompanySection key="company" settings={settings} onChange={set} onPickLogo={() => void pickCompanyLogo()} />,
    <TaxRateSection
      key="tax"
      tvaRate={settings.tva_rate}
      rate={rate}
      onChange={(tvaRate, next) => {
        set("tva_rate", tvaRate);
        setRate(next);
      }}
    />,
    <BankAccountsPanel key="bank" />,
    <CashSection
      key="cash"
      startingBalance={settings.caisse_starting_balance}
      balance={caisseBalance}
      onChange={(value) => set("caisse_starting_balance", value)}
    />,
    <NumberingSection key="numbering" counters={counters} />,
    <BarcodeSection key="barcode" mode={settings.barcode_mode} onChange={(mode) => set("barcode_mode", mode)} />,
    <StockModeSection
      key="stock"
      edit={{ settings, names }}
      onEdit={(edit) => {
        setSettings(edit.settings);
        setNames(edit.names);
      }}
      warehouses={warehouses}
      storedWarehouses={storedWarehouses}
      chosenDefault={chosenDefault}
      onChooseDefault={setChosenDefault}
    />,
    <SecuritySection key="security" stored={protections} />,
    <PasswordChangeSection key="passwords" />,
    <EmailSendingSection key="email" address={senderAddress(settings)} companyName={settings.societe} loaded />,
    <UpdateSection key="update" />,
  ];

  return (
    <div className="mx-auto w-full max-w-3xl space-y-6 p-6">
      {title}
      {sections}
      <div className="flex items-center justify-between gap-4 border-t pt-4">
        <div className="text-sm" data-testid="settings-save-message">
          {status === "success" ? (
            <span className="flex items-center gap-1 text-green-700">
              <Check className="h-4 w-4" aria-hidden />
              {message || SAVED}
            </span>
          ) : status === "error" ? (
            <span className="text-red-600">{message || SAVE_FAILED}</span>
          ) : null}
        </div>
        <Button type="button" data-testid="settings-save" disabled={status === "saving"} onClick={() => void saveAllSettingsNow()}>
          {status === "saving" ? "Enregistrement…" : "Enregistrer"}
        </Button>
      </div>
    </div>
  );
}
