// The pieces every sales editor and list page shares; each module's header says how to use it.
export {
  ADD_LINE_REFUSAL,
  editorLineFromStored,
  editorTotals,
  entryAfterAdd,
  entryWithArticle,
  lineFromEntry,
  lineInputs,
  newLineEntry,
  type EditorLine,
  type EditorTotalsOptions,
  type EntryArticle,
  type LineEntry,
} from "./editorLines";
export { INITIAL_TVA_RATE, readDefaultTvaRate } from "./defaultTva";
export { useDefaultTva } from "./useDefaultTva";
export { ALL_STATUSES, emptyDocumentFilters, type DocumentFilters } from "../../../data/documentFilters";
export { StatusBadge, statusLabelOf, type StatusLabels } from "./statusBadge";
export { DocumentNumberCell } from "./documentNumberCell";
export { DocumentFilterBar, type DocumentFilterBarProps, type StatusChoice } from "./DocumentFilterBar";
export { ClientChooser, editorClientOf, type ClientChooserProps, type EditorClient } from "./ClientChooser";
export { LineEntryRow, type LineEntryRowProps } from "./LineEntryRow";
export { LinesTable, type LinesTableProps } from "./LinesTable";
export { TotalsBox, type TotalsBoxProps } from "./TotalsBox";
export { useEditorLines, type EditorLinesState } from "./useEditorLines";
