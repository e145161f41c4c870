// The password check before a protection is switched: a dialog over a darkened, blurred backdrop;
// a click on the backdrop, Escape or "Annuler" cancels.
import { useRef } from "react";
import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle, Input, Label } from "../../../kit";

export type ProtectionKind = "app" | "access";

const TITLES: Record<ProtectionKind, string> = {
  app: "Confirmer — Mot de passe au démarrage",
  access: "Confirmer — Mot de passe de modification",
};

export interface ProtectionConfirmDialogProps {
  kind: ProtectionKind;
  wanted: boolean;
  password: string;
  error: string;
  verifying: boolean;
  onPasswordChange: (password: string) => void;
  onCancel: () => void;
  onConfirm: () => void;
}

export function ProtectionConfirmDialog(props: ProtectionConfirmDialogProps) {
  const { kind, wanted, password, error, verifying, onPasswordChange, onCancel, onConfirm } = props;
  const input = useRef<HTMLInputElement>(null);
  return (
    <Dialog open onOpenChange={(open) => !open && onCancel()}>
      <DialogContent
        hideClose
        className="max-w-md"
        overlayProps={{ className: "bg-black/50 backdrop-blur-sm", "data-testid": "protection-backdrop" }}
        onOpenAutoFocus={(event) => {
          event.preventDefault();
          input.current?.focus();
        }}
        // Like "Annuler", Escape waits for the check under way.
        onEscapeKeyDown={(event) => {
          if (verifying) event.preventDefault();
        }}
      >
        <DialogHeader>
          <DialogTitle>{TITLES[kind]}</DialogTitle>
          <DialogDescription>
            {wanted
              ? "Pour activer cette protection, veuillez saisir le mot de passe existant."
              : "Pour désactiver cette protection, veuillez saisir le mot de passe existant."}
          </DialogDescription>
        </DialogHeader>
        <div className="space-y-1">
          <Label htmlFor="pw-dialog-input">Mot de passe actuel</Label>
          <Input
            id="pw-dialog-input"
            ref={input}
            type="password"
            placeholder="••••••"
            value={password}
            aria-invalid={error !== ""}
            className={error ? "border-red-500" : undefined}
            onChange={(event) => onPasswordChange(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter" && !verifying) onConfirm();
            }}
          />
          {error ? <p className="text-sm text-red-600">{error}</p> : null}
        </div>
        <div className="flex justify-end gap-2">
          <Button type="button" variant="outline" disabled={verifying} onClick={onCancel}>
            Annuler
          </Button>
          <Button type="button" disabled={verifying || password.trim() === ""} onClick={onConfirm}>
            {verifying ? "Vérification…" : "Confirmer"}
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
