// The entry row and the lines of a sales editor, with the "Ajouter" and remove steps.
//
// Use: `const lines = useEditorLines(isOpen, editId)`, then `<LineEntryRow entry={lines.entry}
// onChange={lines.setEntry} onAdd={lines.addLine} defaultTva={lines.defaultTva} defaultTvaFailure={lines.defaultTvaFailure} />` and
// `<LinesTable lines={lines.lines} onRemove={lines.removeLine} />`. The default TVA rate is read
// again at each opening and put in the entry row. `addLine` alerts the refusal itself (`addRefusal`
// when given, else ADD_LINE_REFUSAL).
import { useCallback, useState, type Dispatch, type SetStateAction } from "react";
import { message as showMessage } from "../../../host/dialog";
import { ADD_LINE_REFUSAL, entryAfterAdd, lineFromEntry, newLineEntry, type EditorLine, type LineEntry } from "./editorLines";
import { INITIAL_TVA_RATE } from "./defaultTva";
import { useDefaultTva } from "./useDefaultTva";

export interface EditorLinesState {
  entry: LineEntry;
  setEntry: Dispatch<SetStateAction<LineEntry>>;
  lines: EditorLine[];
  setLines: Dispatch<SetStateAction<EditorLine[]>>;
  defaultTva: number;
  // Why the default rate could not be read, or null.
  defaultTvaFailure: string | null;
  addLine: () => void;
  removeLine: (index: number) => void;
  // Empties the lines and the picked article; the entry row's rate goes back to the default.
  clear: () => void;
}

export function useEditorLines(isOpen: boolean, editId: unknown, addRefusal: string = ADD_LINE_REFUSAL): EditorLinesState {
  const [entry, setEntry] = useState<LineEntry>(() => newLineEntry(INITIAL_TVA_RATE));
  const [lines, setLines] = useState<EditorLine[]>([]);
  const { rate: defaultTva, failure: defaultTvaFailure } = useDefaultTva(isOpen, editId, (rate) =>
    setEntry((current) => ({ ...current, tvaRate: String(rate) })),
  );

  const addLine = useCallback(() => {
    const made = lineFromEntry(entry);
    if ("refusal" in made) {
      // A field's unreadable number is named as such; the rest is the editor's own refusal.
      void showMessage(made.refusal === ADD_LINE_REFUSAL ? addRefusal : made.refusal);
      return;
    }
    setLines((current) => [...current, made.line]);
    setEntry(entryAfterAdd(entry));
  }, [entry, addRefusal]);

  const removeLine = useCallback((index: number) => setLines((current) => current.filter((_, i) => i !== index)), []);

  const clear = useCallback(() => {
    setLines([]);
    setEntry((current) => ({ ...current, article: null, tvaRate: String(defaultTva) }));
  }, [defaultTva]);

  return { entry, setEntry, lines, setLines, defaultTva, defaultTvaFailure, addLine, removeLine, clear };
}
