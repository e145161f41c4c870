import { useEffect, useRef, useState, type ReactNode } from "react";
import { loadScript, onSessionLoss, type SessionLoss } from "../host/invoke";
import { DamagedFilesError, judgeDataFiles, type DamageDecision } from "../data/fileChecks";
import { AppLockScreen, useAccess } from "../access";
import { focusPage } from "../kit/focusReturn";
import { DisplayRestartNotice } from "./DisplayRestartNotice";
import { openDataLayer } from "./openDataLayer";
import { SessionLossPage } from "./SessionLossPage";
import { startBackgroundServices, UPDATE_CHECK } from "./startServices";
import { useOneTimeUpdateCheck } from "./useOneTimeUpdateCheck";
import { Workspace } from "./Workspace";

const START_ERROR_PREFIX = "Erreur lors de l'initialisation de la base de données: ";

function startErrorText(error: unknown): string {
  if (error instanceof DamagedFilesError) return error.message;
  const message = typeof error === "object" && error !== null ? (error as { message?: unknown }).message : undefined;
  return START_ERROR_PREFIX + (typeof message === "string" && message !== "" ? message : String(error));
}

// Loaded only when a file is damaged.
const askAboutDamagedFiles: DamageDecision = async (damaged) =>
  (await loadScript(() => import("../settings/damagedFiles"))).askAboutDamagedFiles(damaged);

function FullScreen({ children }: { children: ReactNode }) {
  return <div className="flex min-h-screen items-center justify-center p-4">{children}</div>;
}

// The front end as the user meets it: opens the data layer once, shows the start-up lock, then
// the workspace on the dashboard. A damaged data file is put to the user before anything else may
// write (the backup, the pages); a failed start, or his choice to stop, is final for the run, but
// a data file held by another program is waited for, the page saying so meanwhile. A
// page that can no longer reach the host (another tab took over, or the address lacks its token)
// shows that in place of everything, whatever screen was open. A page the window loaded again
// because its display had stopped says so over its first screen, until the user closes the notice;
// the screen keeps its place meanwhile (a password half typed included).
export function App() {
  return (
    <>
      <DisplayRestartNotice />
      <StartUpScreens />
    </>
  );
}

function StartUpScreens() {
  const { checkAndApplyAccessSetting } = useAccess();
  const [ready, setReady] = useState(false);
  const [filesJudged, setFilesJudged] = useState(false);
  const [startError, setStartError] = useState<string | null>(null);
  const [busyFile, setBusyFile] = useState<string | null>(null);
  const [unlocked, setUnlocked] = useState(false);
  const [updateVersion, setUpdateVersion] = useState<string | null>(null);
  const [sessionLoss, setSessionLoss] = useState<SessionLoss | null>(null);
  const started = useRef(false);
  const applyAccessSetting = useRef(checkAndApplyAccessSetting);
  applyAccessSetting.current = checkAndApplyAccessSetting;

  // Listening before the first call, so that no screen ever shows a lost session's refusal.
  useEffect(() => onSessionLoss(setSessionLoss), []);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void (async () => {
      try {
        await openDataLayer({ onDamage: askAboutDamagedFiles }, setBusyFile);
        console.log("Application initialized successfully");
        setReady(true);
        // Answered at once when the start had to write, which waited for it.
        await judgeDataFiles(askAboutDamagedFiles);
      } catch (error) {
        console.error("Failed to initialize database:", error);
        console.error("Error details:", JSON.stringify(error, null, 2));
        setStartError(startErrorText(error));
        return;
      }
      setFilesJudged(true);
      startBackgroundServices();
      await applyAccessSetting.current();
    })();
  }, []);

  useOneTimeUpdateCheck(ready && unlocked && startError === null, UPDATE_CHECK, setUpdateVersion);

  // Once unlocked, the keyboard starts on the page, not on the body the lock screen left it to.
  const workspaceShown = sessionLoss === null && startError === null && ready && unlocked && filesJudged;
  useEffect(() => {
    if (workspaceShown) focusPage();
  }, [workspaceShown]);

  if (sessionLoss !== null) return <SessionLossPage loss={sessionLoss} />;
  if (startError !== null) {
    return (
      <FullScreen>
        <div className="text-center">
          <h1 className="mb-2 text-2xl font-semibold text-destructive">Erreur</h1>
          <p className="whitespace-pre-line text-muted-foreground">{startError}</p>
        </div>
      </FullScreen>
    );
  }
  if (!ready && busyFile !== null) {
    return (
      <FullScreen>
        <div className="max-w-2xl text-center">
          <h1 className="mb-2 text-2xl font-semibold">Base de données occupée</h1>
          <p className="whitespace-pre-line text-muted-foreground">{busyFile}</p>
          <p className="mt-2 text-muted-foreground">L&apos;application réessaie d&apos;elle-même et démarre dès que la base de données est libérée.</p>
        </div>
      </FullScreen>
    );
  }
  if (!ready) {
    return (
      <FullScreen>
        <div className="text-center">
          <h1 className="mb-2 text-2xl font-semibold">Chargement...</h1>
          <p className="text-muted-foreground">Initialisation de l&apos;application</p>
        </div>
      </FullScreen>
    );
  }
  if (!unlocked) return <AppLockScreen onUnlocked={() => setUnlocked(true)} />;
  if (!filesJudged) {
    return (
      <FullScreen>
        <p className="text-muted-foreground">Vérification des fichiers de données…</p>
      </FullScreen>
    );
  }
  return <Workspace updateVersion={updateVersion} />;
}
