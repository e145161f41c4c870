import { AlertCircle, CheckCircle2 } from "lucide-react";

export function SuccessBox({ text }: { text: string }) {
  return (
    <p role="status" className="flex items-center gap-2 rounded-md border border-green-200 bg-green-50 p-2 text-sm text-green-700">
      <CheckCircle2 className="h-4 w-4" aria-hidden="true" />
      {text}
    </p>
  );
}

export function ErrorBox({ text }: { text: string }) {
  return (
    <p role="alert" className="flex items-center gap-2 rounded-md border border-red-200 bg-red-50 p-2 text-sm text-red-700">
      <AlertCircle className="h-4 w-4" aria-hidden="true" />
      {text}
    </p>
  );
}
