// @vitest-environment jsdom
import "../../../../tests/support/dom";
import { useState } from "react";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { startHost, type TestHost } from "../../../../tests/support/host";
import { getSalesDocumentCounterInfo, nextSalesDocumentNumber } from "../../../data/counters";
import { getDatabase } from "../../../data/handles";
import { initDatabase } from "../../../data/init";
import type { Read } from "../../../kit/useRead";
import { loadCounterInfos, type CounterInfos } from "../../services/documentCounters";
import { enteredNumber, previewNumber, validationMessage } from "./counterInput";
import { NumberingSection } from "./NumberingSection";

// The host answers slowly on a busy machine.

const WHOLE_REFUSED = "Veuillez saisir un nombre entier supérieur ou égal à 1.";

let host: TestHost;
beforeAll(async () => {
  host = await startHost();
  await initDatabase();
});
afterAll(() => host.stop());

describe("counter input", () => {
  it.each<[string, number, number, string | null, string]>([
    ["0", 1, 0, "Veuillez saisir un nombre entier supérieur ou égal à 1.", "00001"],
    ["", 1, 0, "Veuillez saisir un numéro de document.", "00001"],
    ["42", 43, 42, "Doit être supérieur au dernier numéro existant (00042).", "00042"],
    ["43", 44, 42, null, "00043"],
    ["43", 43, 42, null, "00043"],
    ["123456", 1, 0, null, "123456"],
    ["1 000", 1, 0, null, "01000"],
    ...["12,5", "12.7", "1.000", "1e3", "abc", "-3"].map((text): [string, number, number, string, string] => [text, 1, 0, WHOLE_REFUSED, "00001"]),
  ])("%j (saved %i, last %i)", (text, saved, max, message, preview) => {
    expect(validationMessage(text, saved, max)).toBe(message);
    expect(previewNumber(text)).toBe(preview);
  });

  it("reads a whole number, spaces between thousands allowed", () => {
    expect(["1 000", " 8", "007", "12,5", "1.000", "1e3", "-3"].map(enteredNumber)).toEqual([1000, 8, 7, null, null, null, null]);
  });
});

// Counters as an empty file has them: what a card shows when documents came after its read.
const none = { currentLastNumber: 0, nextNumber: 1, maxExistingSuffix: 0 };
const emptyFile: CounterInfos = { DEV: none, BC: none, BL: none, FC: none, ENT: none, SOR: none };

function Section({ initial }: { initial: CounterInfos }) {
  const [infos, setInfos] = useState(initial);
  const counters: Read<CounterInfos> = { value: infos, failure: null, loading: false, reload: async () => setInfos(await loadCounterInfos()) };
  return <NumberingSection counters={counters} />;
}

const card = (title: string) => screen.getByRole("group", { name: title });

describe("NumberingSection", () => {
  it("refuses a number already used, stores the next one and shows the data layer's own refusal", async () => {
    const db = getDatabase();
    const client = await db.execute("INSERT INTO clients (societe, nom) VALUES ('Sté', 'A')", []);
    await db.execute(
      "INSERT INTO invoices (document_number, client_id, date) VALUES ('FC-00042', ?, '2024-01-02')",
      [client.lastInsertId],
    );
    await db.execute("UPDATE fc_document_counter SET last_number = 42", []);
    const user = userEvent.setup();
    const infos = await loadCounterInfos();
    const { unmount } = render(<Section initial={infos} />);

    const invoices = within(card("Facture client"));
    expect(invoices.getByText("Dernier document créé : 00042")).toBeTruthy();
    const field = invoices.getByLabelText("Numéro de départ");
    const button = invoices.getByRole("button", { name: "Enregistrer" });
    expect((button as HTMLButtonElement).disabled).toBe(true);
    await user.clear(field);
    await user.type(field, "42");
    expect(invoices.getByText("Doit être supérieur au dernier numéro existant (00042).")).toBeTruthy();
    expect((button as HTMLButtonElement).disabled).toBe(true);
    await user.clear(field);
    await user.type(field, "45");
    await user.clear(field);
    await user.type(field, "43");
    expect(invoices.getByTestId("counter-preview").textContent).toBe("FC-00043");
    // 43 is the current next number: nothing changed.
    expect((button as HTMLButtonElement).disabled).toBe(true);
    await user.clear(field);
    await user.type(field, "50");
    await user.click(button);
    await invoices.findByText("Numéro enregistré.");
    expect(invoices.getByText("Prochain numéro actuel : 00050")).toBeTruthy();
    await user.clear(field);
    await user.type(field, "43");
    await user.click(button);
    await invoices.findByText("Numéro enregistré.");
    expect(await nextSalesDocumentNumber("FC")).toBe(43);
    unmount();

    // A card that still shows no document: the data layer refuses, in its own words.
    render(<Section initial={emptyFile} />);
    const stale = within(card("Facture client"));
    await user.clear(stale.getByLabelText("Numéro de départ"));
    await user.type(stale.getByLabelText("Numéro de départ"), "12");
    expect(stale.getByTestId("counter-preview").textContent).toBe("FC-00012");
    await user.click(stale.getByRole("button", { name: "Enregistrer" }));
    await stale.findByText(
      "Le prochain numéro (12) doit être supérieur au dernier numéro facture client existant (42) pour éviter les doublons.",
    );

    // On the quotation card, a text that is no whole number is refused beside the field and saves
    // nothing, whatever key sends it; a number with a space between thousands is stored.
    const quotes = within(card("Devis"));
    const quoteField = quotes.getByLabelText("Numéro de départ");
    const quoteButton = quotes.getByRole("button", { name: "Enregistrer" }) as HTMLButtonElement;
    expect((quoteField as HTMLInputElement).type).toBe("text");
    for (const text of ["12,5", "1.000", "1e3", "-3"]) {
      await user.clear(quoteField);
      await user.type(quoteField, `${text}{Enter}`);
      expect(quotes.getByText(WHOLE_REFUSED)).toBeTruthy();
      expect(quoteButton.disabled).toBe(true);
    }
    expect(quotes.queryByText("Numéro enregistré.")).toBeNull();
    expect((await getSalesDocumentCounterInfo()).devis.nextNumber).toBe(1);
    await user.clear(quoteField);
    await user.type(quoteField, "1 000");
    await user.click(quoteButton);
    await waitFor(() => expect(quotes.getByText("Prochain numéro actuel : 01000")).toBeTruthy());
    expect(await nextSalesDocumentNumber("DEV")).toBe(1000);
  });
});
