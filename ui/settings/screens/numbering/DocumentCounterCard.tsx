// One document counter: the number the next document of its kind takes, saved at once.
import { useEffect, useRef, useState } from "react";
import { AlertTriangle, Check } from "lucide-react";
import type { DocumentCounterInfo } from "../../../data/counters";
import { Button, Input, Label } from "../../../kit";
import { type SaveStatus } from "../SettingsSection";
import { enteredNumber, fiveDigits, isChanged, previewNumber, validationMessage } from "./counterInput";
import { failureText } from "../../../host/failureText";

export type CounterAccent = "slate" | "blue" | "violet" | "amber" | "emerald";

const ACCENTS: Record<CounterAccent, { card: string; title: string; badge: string }> = {
  slate: { card: "bg-slate-50 border-slate-200", title: "text-slate-700", badge: "bg-slate-200 text-slate-800" },
  blue: { card: "bg-blue-50 border-blue-200", title: "text-blue-700", badge: "bg-blue-200 text-blue-800" },
  violet: { card: "bg-violet-50 border-violet-200", title: "text-violet-700", badge: "bg-violet-200 text-violet-800" },
  amber: { card: "bg-amber-50 border-amber-200", title: "text-amber-700", badge: "bg-amber-200 text-amber-800" },
  emerald: { card: "bg-emerald-50 border-emerald-200", title: "text-emerald-700", badge: "bg-emerald-200 text-emerald-800" },
};

export interface DocumentCounterCardProps {
  title: string;
  badgeLabel: string;
  prefix: string;
  accent: CounterAccent;
  info: DocumentCounterInfo;
  onSave: (next: number) => Promise<void>;
}

export function DocumentCounterCard({ title, badgeLabel, prefix, accent, info, onSave }: DocumentCounterCardProps) {
  const [text, setText] = useState(String(info.nextNumber));
  const [savedNumber, setSavedNumber] = useState(info.nextNumber);
  const [status, setStatus] = useState<SaveStatus>("idle");
  const [message, setMessage] = useState("");
  const [shownNext, setShownNext] = useState(info.nextNumber);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);

  // A reload that moves the stored next number shows the stored state again, in the render that
  // brings it: an effect would run later and could overwrite what is typed in between.
  if (info.nextNumber !== shownNext) {
    setShownNext(info.nextNumber);
    setText(String(info.nextNumber));
    setSavedNumber(info.nextNumber);
  }
  useEffect(() => () => clearTimeout(timer.current), []);

  const problem = validationMessage(text, savedNumber, info.maxExistingSuffix);
  const changed = isChanged(text, savedNumber);
  const colours = ACCENTS[accent];

  const settle = (next: SaveStatus, text: string, after: number) => {
    setStatus(next);
    setMessage(text);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setStatus("idle"), after);
  };

  const save = async () => {
    const entered = enteredNumber(text);
    if (!changed || problem || entered === null) return;
    setStatus("saving");
    setMessage("");
    try {
      await onSave(entered);
      setSavedNumber(entered);
      settle("success", "Numéro enregistré.", 2500);
    } catch (error) {
      settle("error", failureText(error, "Erreur lors de l'enregistrement."), 4000);
    }
  };

  const fieldId = `counter-${prefix}`;
  return (
    <div className={`space-y-2 rounded-lg border p-4 ${colours.card}`} role="group" aria-label={title}>
      <div className="flex items-center justify-between">
        <span className={`text-xs font-semibold uppercase tracking-wide ${colours.title}`}>{title}</span>
        <span className={`rounded px-2 py-0.5 text-xs font-medium ${colours.badge}`}>{badgeLabel}</span>
      </div>
      <div className="inline-block rounded bg-white px-2 py-1 font-mono text-sm" data-testid="counter-preview">
        {prefix}-{previewNumber(text)}
      </div>
      <div className="text-xs text-muted-foreground">
        Dernier document créé : {info.maxExistingSuffix > 0 ? fiveDigits(info.maxExistingSuffix) : "Aucun"}
      </div>
      <div className="text-xs text-muted-foreground">Prochain numéro actuel : {fiveDigits(info.nextNumber)}</div>
      <div className="space-y-1">
        <Label htmlFor={fieldId}>Numéro de départ</Label>
        <Input
          id={fieldId}
          inputMode="numeric"
          autoComplete="off"
          value={text}
          aria-invalid={problem !== null}
          className={problem ? "border-red-500" : undefined}
          onChange={(event) => setText(event.target.value)}
        />
        {problem ? (
          <p className="flex items-center gap-1 text-xs text-red-600">
            <AlertTriangle className="h-3 w-3" aria-hidden />
            {problem}
          </p>
        ) : null}
      </div>
      <div className="flex items-center gap-2">
        <Button type="button" size="sm" disabled={!changed || problem !== null || status === "saving"} onClick={() => void save()}>
          {status === "saving" ? "Enregistrement…" : "Enregistrer"}
        </Button>
        {status === "success" ? (
          <span className="flex items-center gap-1 text-xs text-green-700">
            <Check className="h-3 w-3" aria-hidden />
            {message}
          </span>
        ) : status === "error" ? (
          <span className="text-xs text-red-600">{message}</span>
        ) : null}
      </div>
    </div>
  );
}
