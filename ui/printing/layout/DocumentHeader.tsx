// The first page's header: the supplier and the company side by side for supplier documents, the
// company identity beside the logo, or the company identity alone.
import type { CompanySettings } from "../../data/companySettings";
import { companyEmailAddress } from "../../data/companySettings";
import { isSupplierDocumentKind, type PrintDocumentKind, type PrintParty } from "../printDocument";

export interface CompanyHeaderBlockProps {
  company: CompanySettings;
}

// A label in its 96 px column, then the value. The label keeps to the left of its column in a
// block aligned right too, so the two never touch. The value may shrink below its longest word,
// so that a block that breaks long words (the identity beside the logo) breaks it too.
function LabelledRow({ label, value, right = false }: { label: string; value: string; right?: boolean }) {
  return (
    <div className={right ? "flex justify-end" : "flex"}>
      <span className="w-[96px] shrink-0 text-left">{label}</span>
      <span className="min-w-0 font-medium">{value}</span>
    </div>
  );
}

export function CompanyHeaderBlock({ company }: CompanyHeaderBlockProps) {
  const email = companyEmailAddress(company);
  const rows: [string, string][] = [
    ["Téléphone", company.phone],
    ["Email", email],
    ["Matricule Fiscal", company.tax_id],
    ["Code TVA", company.code_tva],
  ];
  const locations = [company.location_line_1, company.location_line_2].filter((line) => line);
  return (
    <div className="break-words text-[13px]">
      <div className="text-[22px] font-bold">{company.societe.trim() ? company.societe : "—"}</div>
      {locations.length > 0 ? (
        <div className="mt-[2px]">
          {locations.map((line, index) => (
            <div key={index}>{line}</div>
          ))}
        </div>
      ) : null}
      <div className="mt-[8px]">
        {rows
          .filter(([, value]) => value)
          .map(([label, value]) => (
            <LabelledRow key={label} label={label} value={value} />
          ))}
      </div>
    </div>
  );
}

export interface PartyBlockProps {
  title: string;
  name: string | null | undefined;
  address: string | null | undefined;
  taxId: string | null | undefined;
  phone: string | null | undefined;
  align?: "left" | "right";
}

export function PartyBlock({ title, name, address, taxId, phone, align = "left" }: PartyBlockProps) {
  const right = align === "right";
  const rows: [string, string][] = [
    ["MF", taxId ?? ""],
    ["Téléphone", phone ?? ""],
  ];
  return (
    <div className={right ? "text-right" : "text-left"}>
      <div className="mb-[4px] text-[11.5px] font-semibold uppercase tracking-[0.025em] text-[rgb(75_85_99)]">{title}</div>
      <div className="text-[16px] font-bold">{name || "—"}</div>
      {address ? <div className="text-[13px]">{address}</div> : null}
      <div className="mt-[8px]">
        {rows
          .filter(([, value]) => value)
          .map(([label, value]) => (
            <LabelledRow key={label} label={label} value={value} right={right} />
          ))}
      </div>
    </div>
  );
}

export interface DocumentHeaderProps {
  company: CompanySettings;
  logoSrc: string | null;
  kind?: PrintDocumentKind;
  supplier?: PrintParty;
}

// The supplier's address: its address, else its e-mail, else its town and country.
function supplierAddress(supplier: PrintParty): string {
  if (supplier.address) return supplier.address;
  if (supplier.email) return supplier.email;
  return [supplier.ville, supplier.pays].filter((part) => part).join(" ");
}

export function DocumentHeader({ company, logoSrc, kind, supplier }: DocumentHeaderProps) {
  if (kind !== undefined && isSupplierDocumentKind(kind) && supplier) {
    return (
      <div className="mb-[12px] grid grid-cols-2 gap-[24px]">
        <PartyBlock
          title="Fournisseur"
          name={supplier.societe}
          address={supplierAddress(supplier)}
          taxId={supplier.identifiant}
          phone={supplier.num_tel}
        />
        <PartyBlock
          title="Client"
          align="right"
          name={company.societe}
          // The block keeps no line breaks, so the two lines show separated by a blank.
          address={[company.location_line_1, company.location_line_2].filter((line) => line).join("\n")}
          taxId={company.tax_id}
          phone={company.phone}
        />
      </div>
    );
  }
  if (logoSrc) {
    return (
      <div className="mb-[20px] grid min-h-[128px] grid-cols-[1fr_auto_1fr] gap-[12px]">
        <div className="min-w-0 break-words">
          <CompanyHeaderBlock company={company} />
        </div>
        <div className="flex justify-center">
          <img src={logoSrc} alt="Logo" className="h-[128px] max-w-[280px] object-contain" />
        </div>
        <div />
      </div>
    );
  }
  return (
    <div className="mb-[20px]">
      <CompanyHeaderBlock company={company} />
    </div>
  );
}
