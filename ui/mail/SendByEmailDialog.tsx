// "Envoyer par email": sends the previewed document as a PDF attachment. It first asks the host
// whether a password is stored for the sender; without one it only says where to set sending up, or,
// where the host reaches no keyring (so nothing can be set up), what is missing.
import { useEffect, useRef, useState } from "react";
import { CheckCircle2, Loader2, Mail } from "lucide-react";
import { Button, Dialog, DialogContent, DialogHeader, DialogTitle, Input, Label } from "../kit";
import {
  addressListError,
  emailHasPassword,
  emailKeyringProblem,
  sendDocumentByEmail,
  splitAddressList,
} from "./services/sendDocument";
import { failureText } from "../host/failureText";

export interface SendByEmailDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  senderEmail: string;
  senderName: string;
  defaultTo: string;
  defaultSubject: string;
  defaultBody: string;
  filename: string;
  getHtml: () => Promise<string>;
}

type Configured = "checking" | boolean;

// Whether a password is stored for the sender, and, when none is, why none can be (the host's text).
async function sendingState(senderEmail: string): Promise<{ configured: boolean; keyringProblem: string | null }> {
  if (await emailHasPassword(senderEmail)) return { configured: true, keyringProblem: null };
  return { configured: false, keyringProblem: await emailKeyringProblem().catch(() => null) };
}

export function SendByEmailDialog(props: SendByEmailDialogProps) {
  const { open, onOpenChange, senderEmail, senderName, defaultTo, defaultSubject, defaultBody, filename, getHtml } = props;
  const [to, setTo] = useState(defaultTo);
  const [cc, setCc] = useState("");
  const [subject, setSubject] = useState(defaultSubject);
  const [body, setBody] = useState(defaultBody);
  const [configured, setConfigured] = useState<Configured>("checking");
  const [keyringProblem, setKeyringProblem] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  const [sent, setSent] = useState(false);
  const [error, setError] = useState("");
  // An answer of `email_has_password` that belongs to an earlier opening is ignored.
  const opening = useRef(0);

  useEffect(() => {
    if (!open) return;
    const current = ++opening.current;
    setTo(defaultTo);
    setCc("");
    setSubject(defaultSubject);
    setBody(defaultBody);
    setError("");
    setSent(false);
    setSending(false);
    setConfigured("checking");
    setKeyringProblem(null);
    if (senderEmail.trim() === "") {
      setConfigured(false);
      return;
    }
    sendingState(senderEmail).then(
      (state) => {
        if (opening.current !== current) return;
        setKeyringProblem(state.keyringProblem);
        setConfigured(state.configured);
      },
      () => {
        if (opening.current === current) setConfigured(false);
      },
    );
  }, [open, defaultTo, defaultSubject, defaultBody, senderEmail]);

  // Every request to close is ignored while a sending runs.
  const requestOpenChange = (next: boolean) => {
    if (!next && sending) return;
    onOpenChange(next);
  };

  const send = async () => {
    setError("");
    const recipients = splitAddressList(to);
    const copies = splitAddressList(cc);
    const refusal = addressListError(recipients, copies);
    if (refusal) {
      setError(refusal);
      return;
    }
    setSending(true);
    try {
      const html = await getHtml();
      await sendDocumentByEmail({ senderEmail, senderName, to: recipients, cc: copies, subject: subject.trim(), body, html, filename });
      setSent(true);
    } catch (failure) {
      setError(failureText(failure, "Échec de l'envoi."));
    } finally {
      setSending(false);
    }
  };

  const senderSet = senderEmail.trim() !== "";

  return (
    <Dialog open={open} onOpenChange={requestOpenChange}>
      <DialogContent aria-describedby={undefined} className="max-w-xl">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Mail className="h-5 w-5" />
            Envoyer par email
          </DialogTitle>
        </DialogHeader>
        {configured === false ? (
          <div className="space-y-4">
            {keyringProblem ? (
              <p className="text-sm">{keyringProblem}</p>
            ) : (
              <p className="text-sm">
                {senderSet ? "L'envoi d'emails n'est pas encore configuré." : "Aucun email n'est renseigné pour la société."}{" "}
                Ouvrez <strong>Paramètres</strong> puis la section <strong>Envoi d&apos;emails</strong> pour renseigner
                l&apos;email de la société et son mot de passe d&apos;application.
              </p>
            )}
            <div className="flex justify-end">
              <Button variant="outline" onClick={() => onOpenChange(false)}>
                Fermer
              </Button>
            </div>
          </div>
        ) : sent ? (
          <div className="space-y-4">
            <p className="flex items-center gap-2 text-sm text-green-700">
              <CheckCircle2 className="h-5 w-5" />
              {`Email envoyé à ${splitAddressList(to).join(", ")}.`}
            </p>
            <div className="flex justify-end">
              <Button onClick={() => onOpenChange(false)}>Fermer</Button>
            </div>
          </div>
        ) : (
          <form
            className="space-y-3"
            onSubmit={(event) => {
              event.preventDefault();
              void send();
            }}
          >
            <p className="text-sm">
              {"De : "}
              <strong>{senderEmail}</strong>
            </p>
            <div className="space-y-1">
              <Label htmlFor="email-to">À</Label>
              <Input
                id="email-to"
                value={to}
                disabled={sending}
                placeholder="client@exemple.tn (plusieurs adresses séparées par une virgule)"
                onChange={(event) => setTo(event.target.value)}
              />
            </div>
            <div className="space-y-1">
              <Label htmlFor="email-cc">Cc (optionnel)</Label>
              <Input id="email-cc" value={cc} disabled={sending} onChange={(event) => setCc(event.target.value)} />
            </div>
            <div className="space-y-1">
              <Label htmlFor="email-subject">Objet</Label>
              <Input id="email-subject" value={subject} disabled={sending} onChange={(event) => setSubject(event.target.value)} />
            </div>
            <div className="space-y-1">
              <Label htmlFor="email-body">Message</Label>
              <textarea
                id="email-body"
                rows={7}
                value={body}
                disabled={sending}
                onChange={(event) => setBody(event.target.value)}
                className="w-full rounded-md border border-input bg-background px-3 py-2 text-sm disabled:opacity-50"
              />
            </div>
            <p className="text-sm">
              {"Pièce jointe : "}
              <strong>{filename}</strong>
            </p>
            {error ? (
              <p role="alert" className="rounded-md border border-red-300 bg-red-50 px-3 py-2 text-sm text-red-700">
                {error}
              </p>
            ) : null}
            <div className="flex justify-end gap-2">
              <Button type="button" variant="outline" disabled={sending} onClick={() => requestOpenChange(false)}>
                Annuler
              </Button>
              <Button type="submit" disabled={sending || configured === "checking"}>
                {sending ? (
                  <>
                    <Loader2 className="animate-spin" />
                    Envoi en cours…
                  </>
                ) : (
                  "Envoyer"
                )}
              </Button>
            </div>
          </form>
        )}
      </DialogContent>
    </Dialog>
  );
}
