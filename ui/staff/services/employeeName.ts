// How an employee is named on salary expenses and matched to them: first and last name joined by
// one blank, trimmed, every inner run of white space collapsed.

export function collapseBlanks(text: string): string {
  return text.replace(/\s+/g, " ").trim();
}

export function formatEmployeeName(firstName: string | null | undefined, lastName: string | null | undefined): string {
  return collapseBlanks(`${firstName ?? ""} ${lastName ?? ""}`);
}
