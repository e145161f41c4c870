// Small conversions shared by the treasury services.

// An optional text as stored: absent, null and empty text become NULL.
export function optionalText(value: string | null | undefined): string | null {
  return value === undefined || value === null || value === "" ? null : value;
}

// An optional row id as stored: absent, null, empty text and non-positive values become NULL.
export function optionalId(value: number | string | null | undefined): number | null {
  if (value === undefined || value === null || value === "") return null;
  const id = Number(value);
  return Number.isInteger(id) && id > 0 ? id : null;
}
