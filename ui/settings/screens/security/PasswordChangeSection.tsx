// "Mot de passe d'accès": the two password forms, each saved at once through the hashed password
// services (the installation's default counts as the current password while none is stored).
import { useState } from "react";
import { Check, KeyRound } from "lucide-react";
import { changeAccessPassword, changeAppPassword } from "../../../access";
import { Button, Input, Label } from "../../../kit";
import { SettingsSection } from "../SettingsSection";
import { failureText } from "../../../host/failureText";

interface FormSpec {
  id: string;
  heading: string;
  explanation: string;
  change: (oldPassword: string, newPassword: string, confirmation: string) => Promise<void>;
  success: string;
}

const FORMS: FormSpec[] = [
  {
    id: "app",
    heading: "Mot de passe d'ouverture de l'application",
    explanation: "Ce mot de passe est demandé au lancement de Velmora pour accéder à l'application.",
    change: (o, n, c) => changeAppPassword(o, n, c),
    success: "Mot de passe d'ouverture modifié avec succès.",
  },
  {
    id: "access",
    heading: "Mot de passe d'accès administrateur",
    explanation: "Ce mot de passe contrôle l'accès aux actions de modification et de suppression.",
    change: (o, n, c) => changeAccessPassword(o, n, c),
    success: "Mot de passe administrateur modifié avec succès.",
  },
];

type Feedback = { type: "idle" } | { type: "success" | "error"; message: string };

function PasswordForm({ form }: { form: FormSpec }) {
  const [texts, setTexts] = useState({ old: "", next: "", confirmation: "" });
  const [saving, setSaving] = useState(false);
  const [feedback, setFeedback] = useState<Feedback>({ type: "idle" });

  const submit = async () => {
    setSaving(true);
    setFeedback({ type: "idle" });
    try {
      await form.change(texts.old, texts.next, texts.confirmation);
      setFeedback({ type: "success", message: form.success });
      setTexts({ old: "", next: "", confirmation: "" });
    } catch (error) {
      setFeedback({ type: "error", message: failureText(error, "Erreur lors du changement de mot de passe.") });
    } finally {
      setSaving(false);
    }
  };

  const field = (key: keyof typeof texts, label: string) => (
    <div className="space-y-1">
      <Label htmlFor={`pw-${form.id}-${key}`}>{label}</Label>
      <Input
        id={`pw-${form.id}-${key}`}
        type="password"
        autoComplete="off"
        value={texts[key]}
        onChange={(event) => setTexts({ ...texts, [key]: event.target.value })}
      />
    </div>
  );

  return (
    <div className="space-y-3" role="group" aria-label={form.heading}>
      <div>
        <div className="font-medium">{form.heading}</div>
        <p className="text-sm text-muted-foreground">{form.explanation}</p>
      </div>
      <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
        {field("old", "Ancien mot de passe")}
        {field("next", "Nouveau mot de passe")}
        {field("confirmation", "Confirmer le nouveau mot de passe")}
      </div>
      <div className="flex items-center gap-3">
        <Button
          type="button"
          disabled={saving || texts.old === "" || texts.next === "" || texts.confirmation === ""}
          onClick={() => void submit()}
        >
          {saving ? "Enregistrement…" : "Confirmer"}
        </Button>
        {feedback.type === "success" ? (
          <span className="flex items-center gap-1 text-sm text-green-700">
            <Check className="h-4 w-4" aria-hidden />
            {feedback.message}
          </span>
        ) : feedback.type === "error" ? (
          <span className="text-sm text-red-600">{feedback.message}</span>
        ) : null}
      </div>
    </div>
  );
}

export function PasswordChangeSection() {
  return (
    <SettingsSection icon={KeyRound} title="Mot de passe d'accès">
      <PasswordForm form={FORMS[0]} />
      <hr />
      <PasswordForm form={FORMS[1]} />
    </SettingsSection>
  );
}
