// Small pieces the credit-note page and its dialogs share.

// A dialog's error line, in a red box; nothing when there is no error.
export function ErrorBox({ error }: { error: string }) {
  if (!error) return null;
  return (
    <div className="rounded-md border border-red-200 bg-red-50 p-3 text-sm text-red-700" role="alert">
      {error}
    </div>
  );
}
