// @vitest-environment jsdom
// The credit-note editor against the real host: a refused quantity says why beside its field and
// makes nothing; the date chosen with a year typed short is stored in this century.
import "../../../../tests/support/dom";
import { describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { addClient } from "../../../treasury/testing/fixture";
import { addArticle, addInvoiceWithLines, db, withCreditNoteHost } from "../../services/testing/creditNoteFixture";
import { CreditNoteEditorDialog } from "./CreditNoteEditorDialog";

withCreditNoteHost();

// FC-00042 of 5 Câble and 3 Vis, found in a new credit-note editor under "Avoir partiel".
async function openOnInvoice() {
  const clientId = await addClient(db, "Société Alpha");
  const cable = await addArticle(db, "Câble");
  const vis = await addArticle(db, "Vis");
  await addInvoiceWithLines(db, clientId, "FC-00042", [
    { productId: cable, quantity: 5, unitPrice: 10 },
    { productId: vis, quantity: 3, unitPrice: 4 },
  ]);
  const onSaved = vi.fn();
  render(<CreditNoteEditorDialog isOpen onClose={vi.fn()} onSaved={onSaved} />);
  const user = userEvent.setup();
  await user.type(screen.getByLabelText("Rechercher la facture client (numéro / suffixe)"), "00042{Enter}");
  await screen.findByTestId("cn-invoice-found");
  return { user, onSaved };
}

const quantity = (name: string) => screen.getByLabelText(`Qté avoir ${name}`) as HTMLInputElement;
const createButton = () => screen.getByRole("button", { name: "Créer la Facture d'Avoir" }) as HTMLButtonElement;
const creditNotes = () => db.select<{ date: string }>("SELECT date FROM credit_notes");
const refusalOf = (field: HTMLElement) => document.getElementById(field.getAttribute("aria-describedby") ?? "")?.textContent ?? null;

describe("a refused credit-note quantity", () => {
  // Said while the field still has the focus: a click on the disabled button does not take it away.
  it.each(["2,5", "12,5", "0,0005", "-3", "abc", "1e3"])("%j is refused beside its field, in the line's name, and nothing is made", async (text) => {
    const { user, onSaved } = await openOnInvoice();
    await user.clear(quantity("Câble"));
    await user.type(quantity("Câble"), text);
    expect(document.activeElement).toBe(quantity("Câble"));
    expect(refusalOf(quantity("Câble"))).toBe("Quantité invalide pour « Câble » : utilisez un entier strictement positif.");
    expect(quantity("Câble").getAttribute("aria-invalid")).toBe("true");
    expect(refusalOf(quantity("Vis"))).toBeNull();
    expect(createButton().disabled).toBe(true);

    // With another line to credit the button is open, and the save stops at the refused line.
    await user.clear(quantity("Vis"));
    await user.type(quantity("Vis"), "1");
    await user.click(createButton());
    expect(await screen.findByText("Quantité invalide pour « Câble » : utilisez un entier strictement positif.", { selector: "div" })).toBeTruthy();
    expect(onSaved).not.toHaveBeenCalled();
    expect(await creditNotes()).toEqual([]);
  });

  it("says nothing of an empty or 0 quantity, and saves the lines that have one on the date chosen", async () => {
    const { user, onSaved } = await openOnInvoice();
    await user.clear(quantity("Câble"));
    await user.clear(quantity("Vis"));
    await user.type(quantity("Vis"), "2");
    await user.click(screen.getByText("Total Avoir TTC :"));
    expect(refusalOf(quantity("Câble"))).toBeNull();
    expect(refusalOf(quantity("Vis"))).toBeNull();

    await user.click(screen.getByLabelText("Date *"));
    await user.click(screen.getByRole("button", { name: "Choisir mois et année" }));
    await user.clear(screen.getByRole("textbox", { name: "Année" }));
    await user.type(screen.getByRole("textbox", { name: "Année" }), "26");
    await user.click(screen.getByRole("button", { name: "Déc" }));
    await user.click(document.querySelector<HTMLButtonElement>('[data-day="2026-12-31"] button')!);
    await user.click(createButton());
    await vi.waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect((await creditNotes()).map((note) => note.date.slice(0, 10))).toEqual(["2026-12-31"]);
  });
});
