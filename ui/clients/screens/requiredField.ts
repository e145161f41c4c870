import { isBlankText } from "../../data/blankText";

// The browser's own bubble on the first required field left empty, with our French text.
export const REQUIRED_FIELD_MESSAGE = "Veuillez remplir ce champ.";

// Answers false and reports the first element whose value is empty or holds nothing visible; clears
// earlier reports.
export function reportFirstEmpty(inputs: (HTMLInputElement | null)[]): boolean {
  for (const input of inputs) input?.setCustomValidity("");
  const empty = inputs.find((input) => input && isBlankText(input.value));
  if (!empty) return true;
  empty.setCustomValidity(REQUIRED_FIELD_MESSAGE);
  empty.reportValidity();
  empty.focus();
  return false;
}
