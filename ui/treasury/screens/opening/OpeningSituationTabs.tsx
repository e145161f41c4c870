// The two kinds of opening item, each behind a tab holding its recording form and its list, with
// the change and delete dialogs.
import { useState } from "react";
import { ChevronDown, ChevronUp, Landmark, Wallet, type LucideIcon } from "lucide-react";
import { useAccess } from "../../../access";
import { mergeClassNames } from "../../../kit/classNames";
import { useRead } from "../../../kit/useRead";
import { Badge, Card, CardContent, CardHeader, CardTitle, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../../../kit";
import {
  deleteOpeningEngagement,
  deleteOpeningInstrument,
  listOpeningEngagements,
  listOpeningInstruments,
  type OpeningEngagementRow,
  type OpeningInstrumentRow,
} from "../../opening/openingSituation";
import { useBankAccounts } from "../useBankAccounts";
import { BankEngagementForm } from "./BankEngagementForm";
import { OpeningDeleteDialog, type OpeningKind } from "./OpeningDeleteDialog";
import { OpeningInstrumentForm } from "./OpeningInstrumentForm";
import { BankEngagementList, OpeningInstrumentList } from "./OpeningLists";

const NO_INSTRUMENTS: OpeningInstrumentRow[] = [];
const NO_ENGAGEMENTS: OpeningEngagementRow[] = [];

function TabButton({
  icon: Icon,
  tone,
  title,
  subtitle,
  count,
  open,
  onClick,
}: {
  icon: LucideIcon;
  tone: string;
  title: string;
  subtitle: string;
  count: number | null;
  open: boolean;
  onClick: () => void;
}) {
  const Chevron = open ? ChevronUp : ChevronDown;
  return (
    <button
      type="button"
      aria-expanded={open}
      onClick={onClick}
      className={mergeClassNames("flex flex-1 items-center gap-3 rounded-lg border p-4 text-left", open ? "border-2 bg-muted/40" : "hover:bg-muted/30")}
    >
      <span className={mergeClassNames("rounded-md p-2", tone)}>
        <Icon className="h-5 w-5" aria-hidden="true" />
      </span>
      <span className="flex-1">
        <span className="flex items-center gap-2 font-semibold">
          {title}
          {count !== null && <Badge variant="secondary">{count}</Badge>}
        </span>
        <span className="block text-sm text-muted-foreground">{subtitle}</span>
      </span>
      <Chevron className="h-5 w-5" aria-hidden="true" />
    </button>
  );
}

type Deleting = { kind: "portefeuille"; row: OpeningInstrumentRow } | { kind: "engagement"; row: OpeningEngagementRow };

export function OpeningSituationTabs() {
  const { isAccessGranted } = useAccess();
  const [tab, setTab] = useState<OpeningKind | null>("portefeuille");
  const accounts = useBankAccounts();
  const instruments = useRead(listOpeningInstruments, NO_INSTRUMENTS, "Vers Portefeuille items");
  const engagements = useRead(listOpeningEngagements, NO_ENGAGEMENTS, "Engagement Bancaire items");
  const [editingInstrument, setEditingInstrument] = useState<OpeningInstrumentRow | null>(null);
  const [editingEngagement, setEditingEngagement] = useState<OpeningEngagementRow | null>(null);
  const [deleting, setDeleting] = useState<Deleting | null>(null);
  const reloadInstruments = instruments.reload;
  const reloadEngagements = engagements.reload;

  const toggle = (next: OpeningKind) => setTab((current) => (current === next ? null : next));

  const remove = async (target: Deleting) => {
    if (target.kind === "portefeuille") {
      await deleteOpeningInstrument(target.row.id);
      await reloadInstruments();
    } else {
      await deleteOpeningEngagement(target.row.id);
      await reloadEngagements();
    }
    setDeleting(null);
  };

  return (
    <div className="space-y-4">
      <div className="flex flex-col gap-3 md:flex-row">
        <TabButton
          icon={Wallet}
          tone="bg-amber-100 text-amber-700"
          title="Vers portefeuille"
          subtitle="Chèque / traite reçu — instrument entrant sans facture"
          count={instruments.failure === null ? instruments.value.length : null}
          open={tab === "portefeuille"}
          onClick={() => toggle("portefeuille")}
        />
        <TabButton
          icon={Landmark}
          tone="bg-slate-200 text-slate-700"
          title="Insertion engagement bancaire"
          subtitle="Chèque / traite émis — engagement sortant sans dépense"
          count={engagements.failure === null ? engagements.value.length : null}
          open={tab === "engagement"}
          onClick={() => toggle("engagement")}
        />
      </div>

      {tab === "portefeuille" && (
        <Card>
          <CardHeader>
            <CardTitle className="text-lg">Vers portefeuille — Instrument entrant</CardTitle>
            <p className="text-sm text-muted-foreground">
              Enregistrez un chèque ou une traite reçu non lié à une facture client. L&apos;instrument apparaîtra dans{" "}
              <strong>Trésorerie → Portefeuille</strong>.
            </p>
          </CardHeader>
          <CardContent className="space-y-6">
            <OpeningInstrumentForm onSaved={() => void reloadInstruments()} />
            <hr />
            <OpeningInstrumentList
              rows={instruments.value}
              loading={instruments.loading}
              failure={instruments.failure}
              onRetry={reloadInstruments}
              canChange={isAccessGranted}
              onEdit={setEditingInstrument}
              onDelete={(row) => setDeleting({ kind: "portefeuille", row })}
            />
          </CardContent>
        </Card>
      )}
      {tab === "engagement" && (
        <Card>
          <CardHeader>
            <CardTitle className="text-lg">Insertion engagement bancaire — Instrument sortant</CardTitle>
            <p className="text-sm text-muted-foreground">
              Enregistrez un chèque ou une traite émis, sans dépense liée. L&apos;instrument sera créé directement en statut{" "}
              <strong>en banque</strong> et apparaîtra dans <strong>Trésorerie → Instruments en banque</strong>. Le mouvement bancaire n&apos;est
              généré qu&apos;après <em>Marquer encaissé</em>.
            </p>
          </CardHeader>
          <CardContent className="space-y-6">
            <BankEngagementForm accounts={accounts.value} accountsRead={accounts} onSaved={() => void reloadEngagements()} />
            <hr />
            <BankEngagementList
              rows={engagements.value}
              loading={engagements.loading}
              failure={engagements.failure}
              onRetry={reloadEngagements}
              canChange={isAccessGranted}
              onEdit={setEditingEngagement}
              onDelete={(row) => setDeleting({ kind: "engagement", row })}
            />
          </CardContent>
        </Card>
      )}

      <Dialog open={editingInstrument !== null} onOpenChange={(open) => !open && setEditingInstrument(null)}>
        <DialogContent className="max-w-2xl">
          <DialogHeader>
            <DialogTitle>Modifier l&apos;opération — Vers portefeuille</DialogTitle>
            <DialogDescription>Modifiez les informations de l&apos;instrument enregistré.</DialogDescription>
          </DialogHeader>
          {editingInstrument && (
            <OpeningInstrumentForm
              editing={editingInstrument}
              onCancel={() => setEditingInstrument(null)}
              onSaved={() => {
                setEditingInstrument(null);
                void reloadInstruments();
              }}
            />
          )}
        </DialogContent>
      </Dialog>
      <Dialog open={editingEngagement !== null} onOpenChange={(open) => !open && setEditingEngagement(null)}>
        <DialogContent className="max-w-2xl">
          <DialogHeader>
            <DialogTitle>Modifier l&apos;opération — Insertion engagement bancaire</DialogTitle>
            <DialogDescription>Modifiez les informations de l&apos;engagement bancaire émis.</DialogDescription>
          </DialogHeader>
          {editingEngagement && (
            <BankEngagementForm
              accounts={accounts.value}
              accountsRead={accounts}
              editing={editingEngagement}
              onCancel={() => setEditingEngagement(null)}
              onSaved={() => {
                setEditingEngagement(null);
                void reloadEngagements();
              }}
            />
          )}
        </DialogContent>
      </Dialog>
      {deleting && (
        <OpeningDeleteDialog kind={deleting.kind} row={deleting.row} onClose={() => setDeleting(null)} onDelete={() => remove(deleting)} />
      )}
    </div>
  );
}
