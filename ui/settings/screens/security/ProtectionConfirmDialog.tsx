// The password check before a protection is switched: a panel over a darkened backdrop; a click on
// the backdrop cancels.
import { useEffect, useRef } from "react";
import { Button, Input, Label } from "../../../kit";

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
  useEffect(() => input.current?.focus(), []);
  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 backdrop-blur-sm"
      data-testid="protection-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) onCancel();
      }}
    >
      <div role="dialog" aria-modal="true" aria-labelledby="pw-dialog-title" className="w-full max-w-md space-y-4 rounded-lg bg-background p-6 shadow-lg">
        <h3 id="pw-dialog-title" className="text-lg font-semibold">
          {TITLES[kind]}
        </h3>
        <p className="text-sm text-muted-foreground">
          {wanted
            ? "Pour activer cette protection, veuillez saisir le mot de passe existant."
            : "Pour désactiver cette protection, veuillez saisir le mot de passe existant."}
        </p>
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
      </div>
    </div>
  );
}
