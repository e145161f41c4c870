// A card of the settings page: a header bar with an icon and the title, then the content.
import type { ReactNode } from "react";
import type { LucideIcon } from "lucide-react";
import { Card } from "../../kit";

export interface SettingsSectionProps {
  icon: LucideIcon;
  title: string;
  // Shown at the right end of the header bar.
  action?: ReactNode;
  children: ReactNode;
}

export function SettingsSection({ icon: Icon, title, action, children }: SettingsSectionProps) {
  return (
    <Card className="overflow-hidden" role="region" aria-label={title}>
      <div className="flex items-center gap-2 border-b bg-muted/40 px-5 py-3">
        <Icon className="h-5 w-5 text-primary" aria-hidden />
        <h2 className="text-base font-semibold">{title}</h2>
        {action ? <div className="ml-auto">{action}</div> : null}
      </div>
      <div className="space-y-4 p-5">{children}</div>
    </Card>
  );
}

export type SaveStatus = "idle" | "saving" | "success" | "error";

// A choice button of a group: highlighted when chosen.
export function ChoiceButton({ chosen, onClick, children }: { chosen: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      aria-pressed={chosen}
      onClick={onClick}
      className={
        "rounded-md border px-4 py-2 text-sm font-medium transition-colors " +
        (chosen ? "border-primary bg-primary text-primary-foreground" : "border-input bg-background hover:bg-accent")
      }
    >
      {children}
    </button>
  );
}
