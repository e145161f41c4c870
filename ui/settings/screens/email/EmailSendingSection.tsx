// "Envoi d'emails": the application password of the company's address (with its server found
// automatically, or typed in the advanced options), a test message, and deleting the password.
import { useState } from "react";
import { AlertTriangle, Check, Mail } from "lucide-react";
import { Button, Input, Label } from "../../../kit";
import {
  emailDeletePassword,
  emailSaveConfig,
  emailSavePassword,
  emailSendTest,
  emailSetup,
  GOOGLE_SMTP_HOST,
  portFromText,
  securityOf,
  type SmtpConfig,
  type SmtpSecurity,
} from "../../services/emailAccount";
import { SettingsSection } from "../SettingsSection";
import { useSenderAccount } from "./useSenderAccount";
import { failureText } from "../../../host/failureText";

type EmailAction = "save" | "test" | "delete" | "";

interface EmailFeedback {
  ok: boolean;
  text: string;
}

export interface EmailSendingSectionProps {
  // The sending address as typed in the page (email, else fax), trimmed.
  address: string;
  // The company name as typed in the page, sent as the test message's sender name.
  companyName: string;
  // False until the settings have been loaded.
  loaded: boolean;
}

export function EmailSendingSection({ address, companyName, loaded }: EmailSendingSectionProps) {
  const [password, setPassword] = useState("");
  const [passwordStored, setPasswordStored] = useState(false);
  const [action, setAction] = useState<EmailAction>("");
  const [advanced, setAdvanced] = useState(false);
  const [host, setHost] = useState("");
  const [port, setPort] = useState("465");
  const [security, setSecurity] = useState<SmtpSecurity>("ssl");
  const [feedback, setFeedback] = useState<EmailFeedback | null>(null);

  const applyConfig = (config: SmtpConfig) => {
    setHost(config.host);
    setPort(String(config.port));
    setSecurity(securityOf(config.security));
  };
  useSenderAccount(address, loaded, { onPasswordStored: setPasswordStored, onConfig: applyConfig });

  const run = async (name: Exclude<EmailAction, "">, body: () => Promise<EmailFeedback>) => {
    setFeedback(null);
    setAction(name);
    try {
      setFeedback(await body());
    } catch (error) {
      const text = failureText(error, "Erreur inconnue.");
      setFeedback({ ok: false, text });
      if (name === "save" && text.includes("options avancées")) setAdvanced(true);
    } finally {
      setAction("");
    }
  };

  const saveEmailPassword = () =>
    run("save", async () => {
      if (advanced) {
        await emailSaveConfig(address, host, portFromText(port), security);
        await emailSavePassword(address, password);
      } else {
        applyConfig(await emailSetup(address, password));
      }
      setPasswordStored(true);
      setPassword("");
      return { ok: true, text: "Mot de passe enregistré. Cliquez sur « Envoyer un email de test »." };
    });

  const sendTestEmail = () =>
    run("test", async () => {
      await emailSendTest(address, companyName);
      return { ok: true, text: `Email de test envoyé à ${address}. Vérifiez votre boîte de réception.` };
    });

  const deleteEmailPassword = () =>
    run("delete", async () => {
      await emailDeletePassword(address);
      setPasswordStored(false);
      return { ok: true, text: "Mot de passe supprimé." };
    });

  const busy = action !== "";
  const canSave = address !== "" && password.trim() !== "" && !(advanced && host.trim() === "") && !busy;
  return (
    <SettingsSection icon={Mail} title="Envoi d'emails">
      <p className="text-sm text-muted-foreground">
        Les documents sont envoyés depuis l'adresse email de la société
        {address !== "" ? (
          <>
            {" ("}
            <b>{address}</b>
            {")"}
          </>
        ) : (
          " (à renseigner plus haut)"
        )}
        . Gmail, Outlook, Yahoo ou votre propre nom de domaine : le serveur d'envoi est détecté automatiquement.
      </p>
      {host === GOOGLE_SMTP_HOST ? (
        <ol className="list-decimal space-y-1 pl-5 text-sm" data-testid="google-help">
          <li>
            Connectez-vous à votre compte Google → <b>Sécurité</b> et activez la <b>validation en 2 étapes</b>.
          </li>
          <li>
            Ouvrez <b>myaccount.google.com/apppasswords</b>, saisissez le nom « Velmora » puis <b>Créer</b>.
          </li>
          <li>Copiez le mot de passe de 16 caractères affiché par Google (il n'est montré qu'une fois).</li>
          <li>
            Collez-le ci-dessous et cliquez sur <b>Enregistrer</b>.
          </li>
        </ol>
      ) : null}
      {advanced ? (
        <div className="space-y-3 rounded-md border border-amber-300 bg-amber-50 p-4" data-testid="email-advanced">
          <p className="text-sm">Options avancées : demandez ces informations à votre hébergeur de messagerie.</p>
          <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
            <div className="space-y-1">
              <Label htmlFor="smtp-host">Serveur SMTP</Label>
              <Input id="smtp-host" placeholder="mail.votredomaine.tn" value={host} onChange={(event) => setHost(event.target.value)} />
            </div>
            <div className="space-y-1">
              <Label htmlFor="smtp-port">Port</Label>
              <Input id="smtp-port" type="number" value={port} onChange={(event) => setPort(event.target.value)} />
            </div>
            <div className="space-y-1">
              <Label htmlFor="smtp-security">Sécurité</Label>
              <select
                id="smtp-security"
                className="h-10 w-full rounded-md border border-input bg-background px-3 text-sm"
                value={security}
                onChange={(event) => {
                  const next = securityOf(event.target.value);
                  setSecurity(next);
                  setPort(next === "ssl" ? "465" : "587");
                }}
              >
                <option value="ssl">SSL/TLS (port 465)</option>
                <option value="starttls">STARTTLS (port 587)</option>
              </select>
            </div>
          </div>
        </div>
      ) : null}
      <div className="space-y-1">
        <Label htmlFor="email-app-password">
          Mot de passe d'application
          {passwordStored ? (
            <span className="ml-2 inline-flex items-center text-green-700" data-testid="email-configured">
              <Check className="h-4 w-4" aria-hidden /> Configuré
            </span>
          ) : null}
        </Label>
        <Input
          id="email-app-password"
          type="password"
          autoComplete="off"
          placeholder={passwordStored ? "•••• •••• •••• ••••" : "abcd efgh ijkl mnop"}
          value={password}
          onChange={(event) => setPassword(event.target.value)}
        />
      </div>
      <div className="flex flex-wrap gap-2">
        <Button type="button" disabled={!canSave} onClick={() => void saveEmailPassword()}>
          {action === "save" ? "Vérification…" : "Enregistrer le mot de passe"}
        </Button>
        <Button type="button" variant="outline" disabled={address === "" || !passwordStored || busy} onClick={() => void sendTestEmail()}>
          {action === "test" ? "Envoi…" : "Envoyer un email de test"}
        </Button>
        {passwordStored ? (
          <Button type="button" variant="outline" disabled={busy} onClick={() => void deleteEmailPassword()}>
            Supprimer le mot de passe
          </Button>
        ) : null}
      </div>
      {feedback ? (
        <p className={"flex items-center gap-1 text-sm " + (feedback.ok ? "text-green-700" : "text-red-600")} data-testid="email-message">
          {feedback.ok ? <Check className="h-4 w-4" aria-hidden /> : <AlertTriangle className="h-4 w-4" aria-hidden />}
          {feedback.text}
        </p>
      ) : null}
    </SettingsSection>
  );
}
