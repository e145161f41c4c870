import { History } from "lucide-react";
import { OpeningSituationTabs } from "./OpeningSituationTabs";

// The opening situation: cheques and bills held or issued before the books started.
export function OpeningSituationPage() {
  return (
    <div className="space-y-6 p-8">
      <div className="flex items-center gap-3">
        <span className="rounded-lg bg-amber-100 p-2 text-amber-700">
          <History className="h-6 w-6" aria-hidden="true" />
        </span>
        <div>
          <h1 className="text-3xl font-bold">Ancienne situation</h1>
          <p className="text-sm text-muted-foreground">Gestion des données historiques et opérations financières</p>
        </div>
      </div>
      <OpeningSituationTabs />
    </div>
  );
}
