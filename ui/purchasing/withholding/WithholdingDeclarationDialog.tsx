// The withholding declaration dialog of a supplier invoice. Its content is being written; until
// then it shows nothing.
export interface WithholdingDeclarationDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  invoice: { id: number; document_number: string };
}

export function WithholdingDeclarationDialog(_props: WithholdingDeclarationDialogProps) {
  return null;
}
