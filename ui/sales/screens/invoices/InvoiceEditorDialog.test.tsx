// @vitest-environment jsdom
// "Créer depuis BL": the notes to invoice and their lines are read on the real host; a read that
// fails says why where the list would be, with "Réessayer", and never reads as "nothing to invoice".
import "../../../../tests/support/dom";
import { afterEach, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { AccessProvider } from "../../../access";
import { createDeliveryNote } from "../../services/deliveryNotes";
import { addClient, addProduct, db, one, withSalesHost } from "../../services/testing/salesFixture";
import { InvoiceEditorDialog } from "./InvoiceEditorDialog";

withSalesHost();
afterEach(() => vi.restoreAllMocks());

const NO_NOTE = "Aucun bon de livraison facturable pour ce client.";
const NO_LINE = "Aucune ligne dans les BL sélectionnés.";

// Every text the page ever added, also one replaced within the same turn: a list that showed
// "nothing" for a moment before it said it was loading is caught.
function recordAddedTexts(): string[] {
  const seen: string[] = [];
  const observer = new MutationObserver((records) => {
    for (const record of records) for (const node of record.addedNodes) seen.push(node.textContent ?? "");
  });
  observer.observe(document.body, { childList: true, subtree: true, characterData: true });
  return seen;
}

async function away(table: string) {
  await db.execute(`ALTER TABLE ${table} RENAME TO ${table}_away`);
  return async () => {
    await db.execute(`ALTER TABLE ${table}_away RENAME TO ${table}`);
  };
}

async function openFromNotes() {
  render(
    <AccessProvider>
      <InvoiceEditorDialog isOpen onClose={() => {}} onSave={() => {}} />
    </AccessProvider>,
  );
  const user = userEvent.setup();
  await user.click(screen.getByRole("tab", { name: "Créer depuis BL" }));
  await user.click(screen.getByRole("button", { name: "Cliquer pour choisir un client…" }));
  await user.dblClick(await screen.findByText("Société Alpha", undefined, { timeout: 20000 }));
  return user;
}

const section = (name: string) => screen.getByRole("region", { name });

describe("creating an invoice from delivery notes", () => {
  it("says why the notes could not be read, with Réessayer, and lists them once they can be", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const client = await addClient();
    const article = await addProduct("Vis", { stock: 10 });
    const noteId = await createDeliveryNote(client, [{ product_id: article, quantity: 2, unit_price: 10, tva_rate: 19 }]);
    const { document_number: number } = await one<{ document_number: string }>("SELECT document_number FROM delivery_notes WHERE id = ?", [noteId]);
    const seen = recordAddedTexts();

    let restore: (() => Promise<void>) | null = await away("delivery_notes");
    try {
      const user = await openFromNotes();
      const failure = await within(section("Bons de livraison non facturés")).findByRole("alert", undefined, { timeout: 20000 });
      expect(failure.textContent).toContain("La lecture des données a échoué. (SQLite error 1: no such table: delivery_notes");
      await restore();
      restore = null;
      await user.click(within(failure).getByRole("button", { name: "Réessayer" }));
      await screen.findByText(number);
      expect(screen.queryByRole("alert")).toBeNull();

      // The lines of the ticked note: the same, in their own panel.
      restore = await away("delivery_note_items");
      await user.click(screen.getByRole("checkbox", { name: `Sélectionner ${number}` }));
      const linesFailure = await within(section("Lignes facturables")).findByRole("alert", undefined, { timeout: 20000 });
      expect(linesFailure.textContent).toContain("no such table");
      expect((screen.getByRole("button", { name: "Créer la facture" }) as HTMLButtonElement).disabled).toBe(true);
      await restore();
      restore = null;
      await user.click(within(linesFailure).getByRole("button", { name: "Réessayer" }));
      await within(section("Lignes facturables")).findByText("Vis");
      expect(screen.queryByRole("alert")).toBeNull();
      await waitFor(() => expect((screen.getByRole("button", { name: "Créer la facture" }) as HTMLButtonElement).disabled).toBe(false));
    } finally {
      await restore?.();
    }
    // While a read ran, the panel said so; it never said there was nothing to invoice.
    expect(seen.some((text) => text.includes("Chargement…"))).toBe(true);
    expect(seen.filter((text) => text.includes(NO_NOTE) || text.includes(NO_LINE))).toEqual([]);
  }, 60000);
});
