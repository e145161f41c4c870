import { useCallback, useEffect, useRef, useState, type FormEvent } from "react";
import { LockKeyhole } from "lucide-react";
import { Button } from "../kit/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../kit/card";
import { Input } from "../kit/input";
import { Label } from "../kit/label";
import { isAppPasswordEnabled, verifyAppPassword } from "./passwords";
import { failureText } from "../host/failureText";

export interface AppLockScreenProps {
  onUnlocked: () => void;
}

type Phase = "loading" | "form" | "unreadable";

const BACKDROP = "flex min-h-screen items-center justify-center bg-gradient-to-br from-slate-100 to-blue-100 p-4";

// The start-up lock: asked once per run, unless the start-up password is switched off. When the
// switch cannot be read the application stays locked and offers to try again.
export function AppLockScreen({ onUnlocked }: AppLockScreenProps) {
  const [phase, setPhase] = useState<Phase>("loading");
  const [password, setPassword] = useState("");
  const [message, setMessage] = useState("");
  const [checking, setChecking] = useState(false);
  const checkingRef = useRef(false);
  const inputRef = useRef<HTMLInputElement>(null);
  const onUnlockedRef = useRef(onUnlocked);
  onUnlockedRef.current = onUnlocked;

  const readSwitch = useCallback((isCurrent: () => boolean) => {
    setPhase("loading");
    isAppPasswordEnabled().then(
      (enabled) => {
        if (!isCurrent()) return;
        if (enabled) setPhase("form");
        else onUnlockedRef.current();
      },
      (error: unknown) => {
        if (!isCurrent()) return;
        console.error("Failed to read the start-up password setting:", error);
        setPhase("unreadable");
      },
    );
  }, []);

  useEffect(() => {
    let current = true;
    setPassword("");
    setMessage("");
    readSwitch(() => current);
    return () => {
      current = false;
    };
  }, [readSwitch]);

  useEffect(() => {
    if (phase === "form") inputRef.current?.focus();
  }, [phase]);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (checkingRef.current || password.trim() === "") return;
    checkingRef.current = true;
    setChecking(true);
    setMessage("");
    try {
      if (await verifyAppPassword(password)) {
        onUnlockedRef.current();
      } else {
        setMessage("Mot de passe incorrect.");
        setPassword("");
      }
    } catch (error) {
      console.error("Failed to verify the start-up password:", error);
      setMessage(failureText(error, "Erreur lors de la vérification."));
    } finally {
      checkingRef.current = false;
      setChecking(false);
    }
  };

  if (phase === "loading") {
    return (
      <div className={BACKDROP}>
        <p className="text-2xl text-slate-500">Chargement…</p>
      </div>
    );
  }

  if (phase === "unreadable") {
    return (
      <div className={BACKDROP}>
        <div className="space-y-4 text-center">
          <p role="alert" className="text-lg text-slate-600">
            Impossible de lire le réglage du mot de passe de démarrage.
          </p>
          <Button type="button" variant="outline" onClick={() => readSwitch(() => true)}>
            Réessayer
          </Button>
        </div>
      </div>
    );
  }

  return (
    <div className={BACKDROP}>
      <Card className="w-full max-w-md shadow-xl">
        <CardHeader className="items-center text-center">
          <div className="mb-2 flex h-14 w-14 items-center justify-center rounded-xl bg-blue-100">
            <LockKeyhole className="h-7 w-7 text-blue-600" aria-hidden="true" />
          </div>
          <CardTitle className="font-bold">Velmora</CardTitle>
          <CardDescription>Saisissez le mot de passe pour accéder à l&apos;application.</CardDescription>
        </CardHeader>
        <CardContent>
          <form className="space-y-4" onSubmit={(event) => void submit(event)}>
            <div className="space-y-2">
              <Label htmlFor="app-password">Mot de passe</Label>
              <Input
                ref={inputRef}
                id="app-password"
                type="password"
                placeholder="••••"
                className="h-11"
                value={password}
                onChange={(event) => setPassword(event.target.value)}
              />
            </div>
            {message && (
              <div role="alert" className="rounded-md border border-red-200 bg-red-50 p-3 text-sm text-destructive">
                {message}
              </div>
            )}
            <Button type="submit" className="h-11 w-full" disabled={checking || password.trim() === ""}>
              {checking ? "Vérification…" : "Accéder"}
            </Button>
          </form>
        </CardContent>
      </Card>
    </div>
  );
}
