// @vitest-environment jsdom
// The client form refuses a name or manager that holds nothing visible as it refuses an empty one.
import "../../../tests/support/dom";
import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { ClientFormDialog } from "./ClientFormDialog";

const EMPTY = { societe: "", nom: "", identifiant: "", ville: "", pays: "", num_tel: "", email: "" };

describe("ClientFormDialog", () => {
  it.each([
    ["empty", "", "Ali", "client-societe"],
    ["a zero-width space", "\u200B", "Ali", "client-societe"],
    ["no-break and thin spaces with a joiner", "\u00A0\u2009\u2060", "Ali", "client-societe"],
    ["a byte-order mark as manager", "Sté Nour", "\uFEFF\u200D", "client-nom"],
  ])("refuses a name that is %s as an empty one", (_what, societe, nom, refused) => {
    const onSave = vi.fn();
    render(<ClientFormDialog open editing={false} values={{ ...EMPTY, societe, nom }} saving={false} onChange={() => {}} onCancel={() => {}} onSave={onSave} />);
    fireEvent.click(screen.getByRole("button", { name: "Enregistrer" }));
    expect(onSave).not.toHaveBeenCalled();
    expect((document.getElementById(refused) as HTMLInputElement).validationMessage).toBe("Veuillez remplir ce champ.");
  });

  it("saves a name with visible characters between invisible ones", () => {
    const onSave = vi.fn();
    render(<ClientFormDialog open editing={false} values={{ ...EMPTY, societe: "\u200BNour", nom: "Ali" }} saving={false} onChange={() => {}} onCancel={() => {}} onSave={onSave} />);
    fireEvent.click(screen.getByRole("button", { name: "Enregistrer" }));
    expect(onSave).toHaveBeenCalledOnce();
  });
});
