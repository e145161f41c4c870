// The default TVA rate of a new line, from the company setting "tva_rate".
//
// Use: editors take it through the hook `useDefaultTva`; a page or test may call `readDefaultTvaRate`
// directly.
import { readCompanySetting } from "../../../data/companySettings";

export const INITIAL_TVA_RATE = 19;

// The stored rate read as a decimal number (not a number: 19); null when no row is stored or the
// read fails, so the caller keeps the rate it has. A failure is not reported to the user.
export async function readDefaultTvaRate(): Promise<number | null> {
  try {
    const value = await readCompanySetting("tva_rate");
    if (value === null) return null;
    const rate = Number.parseFloat(value);
    return Number.isFinite(rate) ? rate : INITIAL_TVA_RATE;
  } catch (error) {
    console.error("Failed to read the default TVA rate:", error);
    return null;
  }
}
