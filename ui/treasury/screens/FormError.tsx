// A dialog's error text, in a red box; nothing without one.
export function FormError({ text }: { text: string }) {
  if (!text) return null;
  return (
    <p role="alert" className="rounded-md border border-red-200 bg-red-50 p-2 text-sm text-red-700">
      {text}
    </p>
  );
}
