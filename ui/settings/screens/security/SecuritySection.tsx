// "Sécurité et mots de passe": the two protections switched on or off, each after its current
// password is typed in the confirmation dialog.
import { useState } from "react";
import { ShieldCheck } from "lucide-react";
import {
  isAccessPasswordEnabled,
  isAppPasswordEnabled,
  setAccessPasswordEnabled,
  setAppPasswordEnabled,
  useAccess,
  verifyAccessPassword,
  verifyAppPassword,
} from "../../../access";
import type { Read } from "../../../kit/useRead";
import { ReadShown } from "../ReadShown";
import { SettingsSection } from "../SettingsSection";
import { useAdoptedAnswer } from "../useAdoptedAnswer";
import { ProtectionConfirmDialog, type ProtectionKind } from "./ProtectionConfirmDialog";
import { failureText } from "../../../host/failureText";

export type ProtectionFlags = Record<ProtectionKind, boolean>;

const ROWS: { kind: ProtectionKind; title: string; on: string; off: string }[] = [
  {
    kind: "app",
    title: "Mot de passe au démarrage",
    on: "Activé — Velmora demande le mot de passe au lancement.",
    off: "Désactivé — Velmora s'ouvre directement sans demander de mot de passe.",
  },
  {
    kind: "access",
    title: "Mot de passe de modification et suppression",
    on: "Activé — Un mot de passe est requis pour modifier ou supprimer des données.",
    off: "Désactivé — Les actions de modification et de suppression sont libres.",
  },
];

interface Pending {
  kind: ProtectionKind;
  wanted: boolean;
  password: string;
  error: string;
  verifying: boolean;
}

// The two stored switches, read for the section (the settings page starts the read with its others).
export async function readProtectionFlags(): Promise<ProtectionFlags> {
  return { app: await isAppPasswordEnabled(), access: await isAccessPasswordEnabled() };
}

export interface SecuritySectionProps {
  // The read of the stored switches; the section shows its answer, then what the user switched.
  stored: Read<ProtectionFlags | null>;
}

export function SecuritySection({ stored }: SecuritySectionProps) {
  const { checkAndApplyAccessSetting } = useAccess();
  const [flags, setFlags] = useState<ProtectionFlags>({ app: true, access: true });
  useAdoptedAnswer(stored.value, setFlags);
  const onFlagChange = (kind: ProtectionKind, enabled: boolean) => setFlags((current) => ({ ...current, [kind]: enabled }));
  const [pending, setPending] = useState<Pending | null>(null);
  const [busy, setBusy] = useState<ProtectionFlags>({ app: false, access: false });

  const requestProtectionChange = (kind: ProtectionKind, wanted: boolean) =>
    setPending({ kind, wanted, password: "", error: "", verifying: false });
  const cancelProtectionChange = () => setPending(null);

  const store = async (kind: ProtectionKind, wanted: boolean) => {
    setBusy((current) => ({ ...current, [kind]: true }));
    try {
      if (kind === "app") {
        await setAppPasswordEnabled(wanted);
        onFlagChange("app", wanted);
      } else {
        await setAccessPasswordEnabled(wanted);
        onFlagChange("access", wanted);
        await checkAndApplyAccessSetting();
      }
    } finally {
      setBusy((current) => ({ ...current, [kind]: false }));
    }
  };

  const confirmProtectionChange = async () => {
    if (!pending) return;
    const { kind, wanted, password } = pending;
    setPending({ ...pending, verifying: true, error: "" });
    try {
      const matches = kind === "app" ? await verifyAppPassword(password) : await verifyAccessPassword(password);
      if (!matches) {
        setPending({ ...pending, verifying: false, error: "Mot de passe incorrect." });
        return;
      }
      await store(kind, wanted);
      setPending(null);
    } catch (error) {
      setPending({ ...pending, verifying: false, error: failureText(error, "Erreur inattendue.") });
    }
  };

  return (
    <SettingsSection icon={ShieldCheck} title="Sécurité et mots de passe">
      <ReadShown read={stored}>
        {() =>
          ROWS.map((row) => (
            <div key={row.kind} className="flex items-center justify-between gap-4">
              <div>
                <div className="font-medium">{row.title}</div>
                <div className="text-sm text-muted-foreground">{flags[row.kind] ? row.on : row.off}</div>
              </div>
              <button
                type="button"
                role="switch"
                aria-checked={flags[row.kind]}
                aria-label={row.title}
                disabled={busy[row.kind]}
                onClick={() => requestProtectionChange(row.kind, !flags[row.kind])}
                className={
                  "relative inline-flex h-6 w-11 shrink-0 items-center rounded-full transition-colors disabled:opacity-50 " +
                  (flags[row.kind] ? "bg-green-500" : "bg-gray-300")
                }
              >
                <span
                  className={
                    "inline-block h-5 w-5 rounded-full bg-white shadow transition-transform " +
                    (flags[row.kind] ? "translate-x-5" : "translate-x-0.5")
                  }
                />
              </button>
            </div>
          ))
        }
      </ReadShown>
      <p className="text-xs text-muted-foreground">
        Les modifications prennent effet au prochain démarrage de l'application. Le mot de passe existant est conservé même
        lorsqu'une protection est désactivée.
      </p>
      {pending ? (
        <ProtectionConfirmDialog
          kind={pending.kind}
          wanted={pending.wanted}
          password={pending.password}
          error={pending.error}
          verifying={pending.verifying}
          onPasswordChange={(password) => setPending({ ...pending, password, error: "" })}
          onCancel={cancelProtectionChange}
          onConfirm={() => void confirmProtectionChange()}
        />
      ) : null}
    </SettingsSection>
  );
}
