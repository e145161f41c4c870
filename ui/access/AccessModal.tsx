import { useEffect, useRef, useState } from "react";
import { Lock } from "lucide-react";
import { Button } from "../kit/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "../kit/dialog";
import { Input } from "../kit/input";
import { Label } from "../kit/label";
import { useAccess } from "./AccessContext";
import { verifyAccessPassword } from "./passwords";
import { failureText } from "../host/failureText";

export interface AccessModalProps {
  isOpen: boolean;
  onClose: () => void;
}

// The access dialog: the modification-protection password grants access for the rest of the run.
export function AccessModal({ isOpen, onClose }: AccessModalProps) {
  const { grantAccess } = useAccess();
  const [password, setPassword] = useState("");
  const [message, setMessage] = useState("");
  const [checking, setChecking] = useState(false);
  const checkingRef = useRef(false);
  const inputRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!isOpen) return;
    setPassword("");
    setMessage("");
    setChecking(false);
    checkingRef.current = false;
  }, [isOpen]);

  const submit = async () => {
    if (checkingRef.current) return;
    checkingRef.current = true;
    setChecking(true);
    setMessage("");
    try {
      if (await verifyAccessPassword(password)) {
        grantAccess();
        onClose();
      } else {
        setMessage("Mot de passe incorrect.");
      }
    } catch (error) {
      console.error("Failed to verify the access password:", error);
      setMessage(failureText(error, "Erreur lors de la vérification du mot de passe."));
    } finally {
      checkingRef.current = false;
      setChecking(false);
    }
  };

  return (
    <Dialog open={isOpen} onOpenChange={(open) => !open && onClose()}>
      <DialogContent
        className="max-w-[400px]"
        onOpenAutoFocus={(event) => {
          event.preventDefault();
          inputRef.current?.focus();
        }}
      >
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Lock className="h-5 w-5 text-blue-600" aria-hidden="true" />
            Accès
          </DialogTitle>
          <DialogDescription>Saisissez le mot de passe pour activer l&apos;accès administrateur.</DialogDescription>
        </DialogHeader>
        <div className="space-y-2">
          <Label htmlFor="access-password">Mot de passe</Label>
          <Input
            ref={inputRef}
            id="access-password"
            type="password"
            placeholder="••••••"
            value={password}
            onChange={(event) => setPassword(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter") {
                event.preventDefault();
                void submit();
              }
            }}
          />
          {message && <p className="text-sm text-destructive">{message}</p>}
        </div>
        <DialogFooter>
          <Button type="button" variant="outline" disabled={checking} onClick={onClose}>
            Annuler
          </Button>
          <Button type="button" disabled={checking || password === ""} onClick={() => void submit()}>
            {checking ? "Vérification…" : "Confirmer"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
