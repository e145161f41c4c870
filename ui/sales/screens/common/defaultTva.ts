// The default TVA rate of a new line, from the company setting "tva_rate".
//
// Use: editors take it through the hook `useDefaultTva`; a page or test may call `readDefaultTvaRate`
// directly, or `loadDefaultTvaRate` to learn of a failed read.
import { readCompanySetting } from "../../../data/companySettings";

export const INITIAL_TVA_RATE = 19;

// The stored rate read as a decimal number (not a number: 19); null when no row is stored, so the
// caller keeps the rate it has. A failed read rejects.
export async function loadDefaultTvaRate(): Promise<number | null> {
  const value = await readCompanySetting("tva_rate");
  if (value === null) return null;
  const rate = Number.parseFloat(value);
  return Number.isFinite(rate) ? rate : INITIAL_TVA_RATE;
}

// The same, null also when the read fails (logged), for a caller that keeps its rate either way.
export async function readDefaultTvaRate(): Promise<number | null> {
  try {
    return await loadDefaultTvaRate();
  } catch (error) {
    console.error("Failed to read the default TVA rate:", error);
    return null;
  }
}
