import type { LucideIcon } from "lucide-react";
import { Card } from "../../../kit";

export type StatTone = "emerald" | "amber" | "blue" | "slate";

// Literal class names per tone, so that the style build keeps them.
const TONES: Record<StatTone, string> = {
  emerald: "bg-emerald-100 text-emerald-700",
  amber: "bg-amber-100 text-amber-700",
  blue: "bg-blue-100 text-blue-700",
  slate: "bg-slate-100 text-slate-700",
};

export function StatCard({ title, value, icon: Icon, tone }: { title: string; value: string; icon: LucideIcon; tone: string }) {
  const colours = TONES[tone as StatTone] ?? TONES.slate;
  return (
    <Card role="group" aria-label={title} className="flex items-center justify-between p-5">
      <div>
        <p className="text-sm text-muted-foreground">{title}</p>
        <p className="mt-1 text-2xl font-bold">{value}</p>
      </div>
      <span className={`flex h-10 w-10 items-center justify-center rounded-full ${colours}`}>
        <Icon className="h-5 w-5" aria-hidden="true" />
      </span>
    </Card>
  );
}
