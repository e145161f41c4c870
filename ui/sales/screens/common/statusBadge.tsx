// A status shown as a kit `Badge` from a table of labels and variants; a value the table does not
// know shows as its own text with the default variant.
//
// Use: `const LABELS: StatusLabels = { draft: { label: "Brouillon", variant: "secondary" }, ... }` then
// `<StatusBadge labels={LABELS} status={row.status} />`.
import { Badge, type BadgeProps } from "../../../kit";

export type StatusLabels = Record<string, { label: string; variant: NonNullable<BadgeProps["variant"]> }>;

export function statusLabelOf(labels: StatusLabels, status: unknown): { label: string; variant: NonNullable<BadgeProps["variant"]> } {
  const text = String(status ?? "");
  return Object.prototype.hasOwnProperty.call(labels, text) ? labels[text] : { label: text, variant: "default" };
}

export function StatusBadge({ labels, status }: { labels: StatusLabels; status: unknown }) {
  const { label, variant } = statusLabelOf(labels, status);
  return <Badge variant={variant}>{label}</Badge>;
}
