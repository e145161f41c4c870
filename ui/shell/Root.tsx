import { useEffect, useState } from "react";
import { invoke } from "./host/invoke";

// Start-up screen until the application root takes over: one round trip through the host.
export function Root() {
  const [version, setVersion] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    invoke<string>("plugin:app|version")
      .then(setVersion)
      .catch((e: unknown) => setError(String(e)));
  }, []);
  return (
    <div className="flex min-h-screen items-center justify-center bg-slate-50 text-slate-800">
      {error ? (
        <p role="alert" className="text-red-700">{error}</p>
      ) : (
        <p data-testid="version">{version ? `Velmora ${version}` : "Chargement…"}</p>
      )}
    </div>
  );
}
