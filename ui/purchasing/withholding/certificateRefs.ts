// The certificate references of withholding declarations: integers from 26001 upward, the last one
// handed out kept as text under the company setting rs_ref_counter.
import { upsertCompanySetting } from "../../data/companySettings";
import type { Executor } from "../../data/database";
import { getDatabase } from "../../data/handles";

const FIRST_BASE = 26000;

// `count` new references, in ascending order. The counter is read and advanced in one transaction,
// so two generations at once can never be handed the same references. A stored value that is not a
// number, or below the first base, counts as that base. References are never given back.
export async function reserveCertificateRefs(count: number, db: Executor = getDatabase()): Promise<number[]> {
  if (!(count > 0)) return [];
  const n = Math.floor(count);
  return db.transaction(async (tx) => {
    const [row] = await tx.select<{ value: unknown }>("SELECT value FROM company_settings WHERE key = 'rs_ref_counter'");
    const stored = Number.parseInt(String(row?.value ?? ""), 10);
    const base = Number.isSafeInteger(stored) && stored >= FIRST_BASE ? stored : FIRST_BASE;
    await upsertCompanySetting("rs_ref_counter", String(base + n), tx);
    return Array.from({ length: n }, (_, i) => base + 1 + i);
  });
}
