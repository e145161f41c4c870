// Why a field refuses what was typed, said under it. The field names it in its aria-describedby
// and sets aria-invalid while it shows.
export function FieldRefusal({ id, children }: { id: string; children: string }) {
  return (
    <p id={id} role="alert" className="text-sm text-red-600">
      {children}
    </p>
  );
}
