// The declarations of one generation: the months that reach the code's threshold, each given a new
// certificate reference (the earliest month the lowest) and written as its declaration file.
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";
import { reserveCertificateRefs } from "./certificateRefs";
import { beneficiaryTextRefusals, buildDeclarationXml } from "./declarationXml";
import {
  groupPaymentsByMonth,
  monthMeetsThreshold,
  unreadablePaymentDates,
  type GeneratedDeclaration,
  type WithholdingConfig,
  type WithholdingContext,
} from "./withholdingComputation";

// The refusal of a payment whose date cannot be read; shown by the validation too.
export function unreadableDateMessage(date: string): string {
  return `Date de paiement illisible : « ${date} ». Corrigez la date de ce paiement dans « Dépenses ».`;
}

export async function generateWithholdingDeclarations(
  context: WithholdingContext,
  config: WithholdingConfig,
  db: Executor = getDatabase(),
): Promise<GeneratedDeclaration[]> {
  // A payment outside every month would be left out of the declaration without a word.
  const [unreadable] = unreadablePaymentDates(context.payments);
  if (unreadable !== undefined) throw new Error(unreadableDateMessage(unreadable));
  // A certificate that names nobody is refused by the tax office: no reference is drawn for it.
  const [unnamed] = beneficiaryTextRefusals(context.fournisseur);
  if (unnamed !== undefined) throw new Error(unnamed);
  const months = groupPaymentsByMonth(context.payments).filter((month) => monthMeetsThreshold(config, month));
  if (months.length === 0) return [];
  const refs = await reserveCertificateRefs(months.length, db);
  return months.map((month, i) => buildDeclarationXml(context, config, month, refs[i]));
}
