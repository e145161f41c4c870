import { useState } from "react";
import { Loader2 } from "lucide-react";
import { Button, Input } from "../../../kit";
import { ReadFailure } from "../../../kit/readFailure";
import type { ReadState } from "../../../kit/useRead";
import { narrowOptions, tickedCountText } from "./reportsPageRules";

export interface TickOption<K> {
  key: K;
  label: string;
  // The text the filter field matches.
  match: string;
}

export interface TickListTexts {
  heading: string;
  tickedWord: "sélectionné" | "sélectionnée";
  filterPlaceholder: string;
  loading: string;
  none: string;
  noMatch: string;
}

// Above this many options a filter field narrows them.
const FILTER_ABOVE = 6;

// A heading with the ticked count, "Tout sélectionner" / "Tout désélectionner", a filter field for
// long lists, and one tick box per option; when the options' `read` failed, its reason in their place.
export function TickList<K extends string | number>({
  texts,
  options,
  loading,
  read,
  ticked,
  onChange,
}: {
  texts: TickListTexts;
  options: readonly TickOption<K>[];
  loading: boolean;
  read?: ReadState;
  ticked: readonly K[];
  onChange: (keys: K[]) => void;
}) {
  const [filter, setFilter] = useState("");
  const shown = narrowOptions(options, filter, (option) => option.match);
  const toggle = (key: K) => onChange(ticked.includes(key) ? ticked.filter((each) => each !== key) : [...ticked, key]);
  const count = tickedCountText(ticked.length, texts.tickedWord);

  return (
    <div role="group" aria-label={texts.heading} className="space-y-2">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <span className="text-sm font-medium">
          {texts.heading}
          {count && <span className="ml-1 font-normal text-muted-foreground">{count}</span>}
        </span>
        <div className="flex gap-2">
          <Button type="button" size="sm" variant="outline" disabled={options.length === 0} onClick={() => onChange(options.map((option) => option.key))}>
            Tout sélectionner
          </Button>
          <Button type="button" size="sm" variant="outline" disabled={ticked.length === 0} onClick={() => onChange([])}>
            Tout désélectionner
          </Button>
        </div>
      </div>
      {options.length > FILTER_ABOVE && (
        <Input placeholder={texts.filterPlaceholder} value={filter} onChange={(event) => setFilter(event.target.value)} />
      )}
      {read?.failure != null ? (
        <ReadFailure reason={read.failure} onRetry={read.reload} />
      ) : loading ? (
        <p className="flex items-center gap-2 text-sm text-muted-foreground">
          <Loader2 className="h-4 w-4 animate-spin" aria-hidden="true" />
          {texts.loading}
        </p>
      ) : options.length === 0 ? (
        <p className="text-sm text-muted-foreground">{texts.none}</p>
      ) : (
        <>
          <div className="grid max-h-56 grid-cols-2 gap-2 overflow-y-auto rounded-md border p-2 md:grid-cols-3 lg:grid-cols-4">
            {shown.map((option) => (
              <label key={option.key} className="flex min-w-0 cursor-pointer items-center gap-2 rounded px-2 py-1 text-sm hover:bg-muted">
                <input type="checkbox" checked={ticked.includes(option.key)} onChange={() => toggle(option.key)} />
                <span className="truncate" title={option.label}>
                  {option.label}
                </span>
              </label>
            ))}
          </div>
          {shown.length === 0 && <p className="text-sm text-muted-foreground">{texts.noMatch}</p>}
        </>
      )}
    </div>
  );
}
