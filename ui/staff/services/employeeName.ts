// The name by which a salary expense is linked to an employee: the expense stores it as its payee,
// and the monthly summary and the payroll report find an employee's payments by it alone.

// The text with every run of white space made one blank, and none around it.
export function collapseBlanks(text: string): string {
  return text.replace(/\s+/g, " ").trim();
}

// First name, a blank and last name, blanks collapsed ("  Ali   Ben  Salah " → "Ali Ben Salah").
export function formatEmployeeName(firstName: string | null | undefined, lastName: string | null | undefined): string {
  return collapseBlanks(`${firstName ?? ""} ${lastName ?? ""}`);
}
