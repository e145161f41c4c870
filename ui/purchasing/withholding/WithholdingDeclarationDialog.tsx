// The withholding declaration dialog of a supplier invoice: the payments by month, the settings of
// the declaration, its checks and preview, and the writing of one file per declared month into a
// folder the user picks (in browser mode, one download per file).
import { FileCode2 } from "lucide-react";
import { useMemo, useState } from "react";
import { chooseFolderDestination, message } from "../../host/dialog";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../kit";
import { writeDeclarationFiles } from "./declarationFiles";
import { generateWithholdingDeclarations } from "./generateDeclarations";
import { useWithholdingContext } from "./useWithholdingContext";
import { findWithholdingCode, type WithholdingTvaChoice } from "./withholdingCodes";
import { defaultWithholdingConfig, type WithholdingConfig, type WithholdingContext } from "./withholdingComputation";
import { parseRateText, previewWithholdingMonths, rateTextRefusal, validateWithholdingDeclaration } from "./withholdingValidation";
import { ConfigurationSection, PaymentsSection, PreviewSection } from "./WithholdingSections";
import { failureText } from "../../host/failureText";

export interface WithholdingDeclarationDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  invoice: { id: number; document_number: string };
}

interface Settings {
  code: string;
  rateText: string;
  cnpc: 0 | 1;
  pCharge: 0 | 1;
  acteDepot: 0 | 1;
  retenueTVA: WithholdingTvaChoice;
}

const codeRateText = (code: string) => (findWithholdingCode(code)?.tauxRS ?? 0).toFixed(2);

function settingsFrom(config: WithholdingConfig): Settings {
  const { code, cnpc, pCharge, acteDepot, retenueTVA } = config;
  return { code, rateText: codeRateText(code), cnpc, pCharge, acteDepot, retenueTVA };
}

const plural = (count: number, word: string) => `${word}${count > 1 ? "s" : ""}`;
const FOLDER_TITLE = "Choisir le dossier où enregistrer les fichiers RS XML";

export function WithholdingDeclarationDialog({ open, onOpenChange, invoice }: WithholdingDeclarationDialogProps) {
  const [settings, setSettings] = useState<Settings>(() => settingsFrom(defaultWithholdingConfig()));
  const [generating, setGenerating] = useState(false);
  const { context, loading, loadError } = useWithholdingContext(open, invoice.id, (loaded: WithholdingContext) =>
    setSettings(settingsFrom(defaultWithholdingConfig(loaded.fournisseur))),
  );

  const config: WithholdingConfig = useMemo(
    () => ({
      code: settings.code,
      tauxRS: parseRateText(settings.rateText),
      cnpc: settings.cnpc,
      pCharge: settings.pCharge,
      acteDepot: settings.acteDepot,
      retenueTVA: settings.retenueTVA,
    }),
    [settings],
  );
  const validation = useMemo(() => (context ? validateWithholdingDeclaration(context, config) : null), [context, config]);
  const previews = useMemo(() => (context ? previewWithholdingMonths(context, config) : []), [context, config]);
  const eligibleCount = previews.filter((month) => month.eligible).length;

  // The rate follows the code unless a tax treaty lets the user type it.
  const changeCode = (code: string) =>
    setSettings((current) => ({ ...current, code, rateText: current.cnpc === 1 ? current.rateText : codeRateText(code) }));
  const changeCnpc = (on: boolean) =>
    setSettings((current) => ({ ...current, cnpc: on ? 1 : 0, rateText: on ? current.rateText : codeRateText(current.code) }));

  async function generate() {
    if (!context || !validation) return;
    if (!validation.ok) {
      await message(["Configuration invalide :", "", ...validation.errors.map((error) => `- ${error}`)].join("\n"), { kind: "error" });
      return;
    }
    setGenerating(true);
    try {
      const destination = await chooseFolderDestination(FOLDER_TITLE);
      if (destination === null) return;
      const declarations = await generateWithholdingDeclarations(context, config);
      await writeDeclarationFiles(destination, declarations);
      await message(
        [
          `${declarations.length} fichier(s) XML généré(s) dans :`,
          destination.folder ?? "les téléchargements du navigateur",
          "",
          ...declarations.map((file) => `- ${file.fileName}`),
        ].join("\n"),
      );
      onOpenChange(false);
    } catch (error) {
      console.error("[withholding] generation failed", error);
      await message(`Erreur lors de la génération : ${failureText(error)}`, { kind: "error" });
    } finally {
      setGenerating(false);
    }
  }

  const canGenerate =
    !generating && !loading && context !== null && eligibleCount > 0 && validation?.ok === true && rateTextRefusal(settings.rateText) === null;
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-3xl">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <FileCode2 className="h-5 w-5" />
            Générer RS XML — {invoice.document_number}
          </DialogTitle>
          <DialogDescription>
            Génère un fichier XML de Retenue à la Source conforme aux spécifications TEJ (Ministère des Finances, Tunisie). Un fichier par mois de
            paiement.
          </DialogDescription>
        </DialogHeader>
        {loading && <p className="text-sm text-muted-foreground">Chargement des paiements…</p>}
        {loadError && <div className="rounded-md border border-red-300 bg-red-50 p-3 text-sm text-red-800">{loadError}</div>}
        {context && validation && (
          <div className="space-y-5">
            <PaymentsSection context={context} previews={previews} />
            <ConfigurationSection
              context={context}
              code={settings.code}
              rateText={settings.rateText}
              config={config}
              validation={validation}
              onCodeChange={changeCode}
              onRateTextChange={(rateText) => setSettings((current) => ({ ...current, rateText }))}
              onCnpcChange={changeCnpc}
              onPChargeChange={(on) => setSettings((current) => ({ ...current, pCharge: on ? 1 : 0 }))}
              onActeDepotChange={(acteDepot) => setSettings((current) => ({ ...current, acteDepot }))}
              onRetenueTvaChange={(retenueTVA) => setSettings((current) => ({ ...current, retenueTVA }))}
            />
            <PreviewSection previews={previews} rateText={settings.rateText} config={config} />
            {validation.ok && previews.length > 0 && (
              <div className="rounded-md border border-green-300 bg-green-50 p-3 text-sm text-green-800">
                Configuration valide — prêt à générer {eligibleCount} {plural(eligibleCount, "fichier")} XML.
              </div>
            )}
          </div>
        )}
        <DialogFooter>
          <Button variant="outline" disabled={generating} onClick={() => onOpenChange(false)}>
            Annuler
          </Button>
          <Button disabled={!canGenerate} onClick={() => void generate()}>
            {generating ? "Génération…" : `Générer ${eligibleCount} ${plural(eligibleCount, "fichier")} XML`}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
