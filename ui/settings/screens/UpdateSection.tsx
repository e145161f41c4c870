// The settings page's "Mise à jour" section: the running version, a check on demand, the
// installation of a newer version with its progress, then the restart. No properties.
import { useEffect, useReducer, useRef } from "react";
import { CircleAlert, CircleCheck, Download, LoaderCircle, RefreshCw, WifiOff } from "lucide-react";
import { Button } from "../../kit";
import { formatDateTime } from "../../data/dates";
import { checkForUpdate, downloadAndInstall, getInstalledVersion } from "../services/updater";
import { initialUpdateState, updateReducer, type UpdateAction } from "./updateState";

const spinner = <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden="true" />;

export function UpdateSection() {
  const [state, dispatch] = useReducer(updateReducer, initialUpdateState);
  // Answers that come after the section closed change nothing; an installation under way goes on
  // (and restarts the program) without it.
  const mounted = useRef(true);
  const send = (action: UpdateAction) => {
    if (mounted.current) dispatch(action);
  };

  useEffect(() => {
    mounted.current = true;
    void getInstalledVersion().then((version) => send({ type: "installed-version", version }));
    return () => {
      mounted.current = false;
    };
  }, []);

  const check = () => {
    dispatch({ type: "check" });
    void checkForUpdate().then((result) => send({ type: "checked", result, at: new Date() }));
  };

  const install = () => {
    const update = state.pendingUpdate;
    if (state.checkState !== "available" || !update) return;
    dispatch({ type: "install" });
    void downloadAndInstall(update, (percent) => send({ type: "progress", percent })).then((result) =>
      send({ type: "install-ended", result }),
    );
  };

  const { checkState } = state;
  return (
    <section id="update-section" className="rounded-lg border bg-card shadow-sm">
      <div className="flex items-center gap-2 border-b px-6 py-4">
        <RefreshCw className="h-5 w-5 text-primary" aria-hidden="true" />
        <h2 className="text-lg font-semibold">Mise à jour</h2>
      </div>
      <div className="space-y-4 p-6">
        <div className="flex flex-wrap gap-10">
          <div>
            <p className="text-sm text-muted-foreground">Version actuelle</p>
            <p className="text-2xl font-bold" data-testid="installed-version">
              {state.installedVersion}
            </p>
          </div>
          {state.availableVersion !== null && (
            <div>
              <p className="text-sm text-muted-foreground">Nouvelle version disponible</p>
              <p className="text-2xl font-bold text-green-700" data-testid="available-version">
                {state.availableVersion}
              </p>
            </div>
          )}
        </div>

        <StatusLine state={state} />

        {checkState === "downloading" && (
          <div>
            <div className="h-2 w-full overflow-hidden rounded-full bg-muted">
              <div className="h-full bg-primary transition-all" style={{ width: `${state.downloadPercent}%` }} />
            </div>
            <p className="mt-2 text-sm text-muted-foreground">Ne fermez pas Velmora pendant la mise à jour.</p>
          </div>
        )}

        {state.lastChecked && checkState !== "downloading" && (
          <p className="text-sm text-muted-foreground">Dernière vérification : {formatDateTime(state.lastChecked)}</p>
        )}

        {checkState === "available" ? (
          <div className="flex gap-2">
            <Button type="button" id="btn-download-update" onClick={install}>
              <Download aria-hidden="true" />
              Télécharger et installer
            </Button>
            <Button type="button" id="btn-cancel-update" variant="outline" onClick={() => dispatch({ type: "cancel" })}>
              Annuler
            </Button>
          </div>
        ) : (
          checkState !== "done" && (
            <div className="flex items-center gap-3">
              <Button
                type="button"
                id="btn-check-update"
                variant="outline"
                disabled={checkState === "checking" || checkState === "downloading"}
                onClick={check}
              >
                {checkState === "checking" ? spinner : <RefreshCw aria-hidden="true" />}
                {checkState === "checking" ? "Vérification…" : "Vérifier les mises à jour"}
              </Button>
              {checkState === "idle" && <span className="text-sm text-muted-foreground">Connexion Internet requise</span>}
            </div>
          )
        )}
      </div>
    </section>
  );
}

function StatusLine({ state }: { state: typeof initialUpdateState }) {
  switch (state.checkState) {
    case "idle":
      return null;
    case "checking":
      return (
        <p className="flex items-center gap-2 text-sm">
          {spinner}
          Vérification des mises à jour…
        </p>
      );
    case "up-to-date":
      return (
        <p className="flex items-center gap-2 text-sm text-green-700">
          <CircleCheck className="h-4 w-4" aria-hidden="true" />
          Votre application est déjà à jour.
        </p>
      );
    case "available":
      return <p className="text-sm text-amber-700">Une nouvelle version de Velmora est disponible.</p>;
    case "downloading":
      return (
        <p className="flex items-center gap-2 text-sm" data-testid="download-status">
          {spinner}
          {`Téléchargement de la mise à jour… ${state.downloadPercent}%`}
        </p>
      );
    case "done":
      return (
        <div className="rounded-md border border-green-300 bg-green-50 p-4 text-green-800" role="status">
          <p className="font-semibold">Mise à jour terminée</p>
          <p className="text-sm">
            {state.restartFailed
              ? "Redémarrez Velmora pour utiliser la nouvelle version."
              : "Velmora va redémarrer pour appliquer la mise à jour."}
          </p>
        </div>
      );
    case "error":
      return (
        <div className="flex items-start gap-2 rounded-md border border-red-300 bg-red-50 p-4 text-red-800" role="alert">
          {state.errorCode === "NO_INTERNET" ? (
            <WifiOff className="h-5 w-5 shrink-0" aria-label="Pas de connexion" />
          ) : (
            <CircleAlert className="h-5 w-5 shrink-0" aria-hidden="true" />
          )}
          <p className="text-sm">{state.errorMessage}</p>
        </div>
      );
  }
}
