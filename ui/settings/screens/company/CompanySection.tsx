// "Informations de la société": the logo picker with its preview and the eight identity fields.
import { useEffect, useState } from "react";
import { Building2, ImageIcon, Info } from "lucide-react";
import { companyEmailAddress, type CompanySettings } from "../../../data/companySettings";
import { companyTaxIdHint } from "../../../data/taxId";
import { Button, Input, Label } from "../../../kit";
import { fileNameOf, readImageAsDataUrl } from "../../services/companyLogo";
import { SettingsSection } from "../SettingsSection";

type IdentityKey = "societe" | "owner_name" | "location_line_1" | "location_line_2" | "phone" | "email" | "tax_id" | "code_tva";

const FIELDS: { label: string; key: IdentityKey; type: string; placeholder: string; wide?: boolean }[] = [
  { label: "Nom de la société", key: "societe", type: "text", placeholder: "Ex. : Société Tunisienne SARL" },
  { label: "Nom du propriétaire", key: "owner_name", type: "text", placeholder: "Ex. : Mohamed Ben Salah" },
  { label: "Localisation ligne 1", key: "location_line_1", type: "text", placeholder: "Ex. : Tunis, Tunisie" },
  { label: "Localisation ligne 2", key: "location_line_2", type: "text", placeholder: "Ex. : Adresse complémentaire" },
  { label: "Téléphone", key: "phone", type: "tel", placeholder: "Ex. : +216 71 000 000" },
  { label: "Email", key: "email", type: "email", placeholder: "Ex. : contact@societe.tn" },
  { label: "Identifiant fiscal / Matricule", key: "tax_id", type: "text", placeholder: "Ex. : 1234567A", wide: true },
  { label: "Code TVA", key: "code_tva", type: "text", placeholder: "Ex. : TN123..." },
];

export interface CompanySectionProps {
  settings: CompanySettings;
  onChange: (key: IdentityKey, value: string) => void;
  onPickLogo: () => void;
}

// The data URL of the logo at `path`, or null while it is not (or cannot be) read.
function useLogoPreview(path: string): string | null {
  const [preview, setPreview] = useState<{ path: string; url: string | null }>({ path: "", url: null });
  useEffect(() => {
    if (path === "") return;
    let current = true;
    readImageAsDataUrl(path).then(
      (url) => current && setPreview({ path, url }),
      () => current && setPreview({ path, url: null }),
    );
    return () => {
      current = false;
    };
  }, [path]);
  return path !== "" && preview.path === path ? preview.url : null;
}

export function CompanySection({ settings, onChange, onPickLogo }: CompanySectionProps) {
  const preview = useLogoPreview(settings.logo_path);
  return (
    <SettingsSection icon={Building2} title="Informations de la société">
      <div className="flex items-center gap-4">
        <button
          type="button"
          title="Cliquer pour choisir un logo"
          onClick={onPickLogo}
          className="flex h-24 w-24 shrink-0 flex-col items-center justify-center overflow-hidden rounded-md border-2 border-dashed text-muted-foreground hover:bg-accent"
        >
          {preview ? (
            <img src={preview} alt="Logo société" className="h-full w-full object-contain" />
          ) : (
            <>
              <ImageIcon className="h-6 w-6" aria-hidden />
              <span className="text-xs">Logo</span>
            </>
          )}
        </button>
        <div className="min-w-0 space-y-1">
          <div className="text-sm font-medium">Logo de la société</div>
          <p className="text-xs text-muted-foreground">Formats acceptés : PNG, JPG, SVG, WebP.</p>
          <Button type="button" variant="outline" size="sm" onClick={onPickLogo}>
            Choisir une image…
          </Button>
          {settings.logo_path !== "" ? (
            <div className="max-w-xs truncate text-xs text-muted-foreground" title={settings.logo_path} data-testid="logo-file">
              {fileNameOf(settings.logo_path)}
            </div>
          ) : null}
        </div>
      </div>
      <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
        {FIELDS.map((field) => {
          const id = `settings-${field.key}`;
          const hint = field.key === "tax_id" ? companyTaxIdHint(settings.tax_id) : null;
          return (
            <div key={field.key} className={field.wide ? "space-y-1 md:col-span-2" : "space-y-1"}>
              <Label htmlFor={id}>{field.label}</Label>
              <Input
                id={id}
                type={field.type}
                placeholder={field.placeholder}
                value={field.key === "email" ? companyEmailAddress(settings) : settings[field.key]}
                aria-describedby={hint ? `${id}-hint` : undefined}
                onChange={(event) => onChange(field.key, event.target.value)}
              />
              {hint ? (
                <p id={`${id}-hint`} className="flex items-start gap-1 text-xs text-amber-700">
                  <Info className="mt-0.5 h-3 w-3 shrink-0" aria-hidden />
                  {hint}
                </p>
              ) : null}
            </div>
          );
        })}
      </div>
    </SettingsSection>
  );
}
