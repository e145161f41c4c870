// @vitest-environment jsdom
import "../../../../tests/support/dom";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { startHost, type TestHost } from "../../../../tests/support/host";
import { AccessProvider } from "../../../access";
import { initDatabase } from "../../../data/init";
import { setTransport } from "../../../host/invoke";
import { createOpeningInstrument } from "../../opening/openingSituation";
import { db, expectTreasuryConsistent, resetTreasury } from "../../testing/fixture";
import { OpeningSituationPage } from "../opening/OpeningSituationPage";
import { PortfolioView } from "./PortfolioView";

let host: TestHost;
beforeAll(async () => {
  host = await startHost();
  await initDatabase();
});
afterAll(() => host.stop());
beforeEach(async () => {
  await resetTreasury(db);
});
afterEach(() => {
  releaseHeld();
  setTransport(host.transport);
});

let releaseHeld = () => {};

// Holds back the answers of the statements whose SQL contains `marker` until `release` is called.
function holdStatements(marker: string) {
  const held: (() => void)[] = [];
  setTransport({
    send: async (cmd, args) => {
      const answer = host.transport.send(cmd, args);
      const query = (args as { query?: string } | undefined)?.query ?? "";
      if (query.includes(marker)) await new Promise<void>((resume) => held.push(resume));
      return answer;
    },
  });
  releaseHeld = () => held.splice(0).forEach((resume) => resume());
  return {
    count: () => held.length,
    release: () => held.splice(0).forEach((resume) => resume()),
  };
}

const opening = (reference: string, type: "check" | "traite", client = "Sté Jasmin") =>
  createOpeningInstrument({
    client_id: null,
    client_name: client,
    type,
    reference,
    amount: 100,
    payment_date: "2024-03-01",
    due_date: "2024-04-01",
    bank: "STB",
    ccb: null,
  });

describe("portfolio screens", () => {
  it("marks the row busy while its action runs, then reloads without it", async () => {
    await opening("CH-7", "check");
    const user = userEvent.setup();
    render(<PortfolioView view="portefeuille" />);
    const row = (await screen.findByText("CH-7")).closest("tr")!;
    await user.click(within(row).getByRole("button", { name: "Vers caisse" }));
    const hold = holdStatements("INSERT INTO caisse_movements");
    await user.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Confirmer" }));
    await waitFor(() => expect(hold.count()).toBe(1));
    for (const button of within(row).getAllByRole("button")) expect((button as HTMLButtonElement).disabled).toBe(true);
    hold.release();
    await screen.findByText("Aucun instrument");
    expect(screen.queryByRole("alertdialog")).toBeNull();
    await expectTreasuryConsistent(db);
  });

  // How the window follows the scroll is a journey's (tests/e2e/kit.test.ts): jsdom lays nothing out.
  it("a long history counts and totals every row while rendering only a window of them", async () => {
    await db.execute(
      `WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < 400)
       INSERT INTO portefeuille_items (type, reference, client_name, amount, payment_date, due_date, status)
       SELECT 'check', 'REF-' || n, 'Client', 2.5, date('2025-01-01', '-' || n || ' days'), '2025-02-01', 'encaisse' FROM seq`,
    );
    const user = userEvent.setup();
    render(<PortfolioView view="portefeuille" />);
    await user.click(await screen.findByRole("button", { name: "Historique" }));
    const dialog = await screen.findByRole("dialog");
    await within(dialog).findByText("REF-1");
    expect(within(dialog).getByTestId("history-count").textContent).toBe("400 instruments trouvés");
    expect(within(dialog).getAllByText(/^Total :/).map((total) => total.textContent)).toEqual(["Total : 1000.000 TND", "Total : 1000.000 TND"]);
    expect(within(dialog).getByRole("table").getAttribute("aria-rowcount")).toBe("401");
    const dataRows = within(dialog).getAllByRole("row").slice(1);
    expect(dataRows.length).toBeLessThan(60);
    expect(dataRows[0].getAttribute("aria-rowindex")).toBe("2");
    expect(within(dialog).queryByText("REF-400")).toBeNull();
  });

  it("opening tabs count every item whatever the list's filters", async () => {
    await opening("OUV-1", "check", "Sté Jasmin");
    await opening("OUV-2", "traite", "Sté Olivier");
    const user = userEvent.setup();
    render(
      <AccessProvider>
        <OpeningSituationPage />
      </AccessProvider>,
    );
    await screen.findByText("OUV-2");
    const tab = screen.getByRole("button", { name: /Vers portefeuille/ });
    expect(within(tab).getByText("2")).toBeTruthy();
    await user.type(screen.getByPlaceholderText("Filtrer client, réf…"), "olivier");
    expect(screen.queryByText("OUV-1")).toBeNull();
    expect(screen.getByText("1 élément")).toBeTruthy();
    await user.click(within(screen.getByRole("group", { name: "Type" })).getByRole("button", { name: "Chèques" }));
    expect(screen.getByText("Aucun résultat pour ce filtre.")).toBeTruthy();
    expect(within(tab).getByText("2")).toBeTruthy();
    // Without access the list offers no change.
    expect(screen.queryByRole("columnheader", { name: "Actions" })).toBeNull();
  });

  it("engagement form reports its first failing check and writes nothing", async () => {
    const user = userEvent.setup();
    render(
      <AccessProvider>
        <OpeningSituationPage />
      </AccessProvider>,
    );
    await user.click(await screen.findByRole("button", { name: /Insertion engagement bancaire/ }));
    const submit = screen.getByRole("button", { name: "Insérer l'engagement bancaire" });
    const expectError = async (text: string) => {
      await user.click(submit);
      expect((await screen.findByRole("alert")).textContent).toContain(text);
    };
    await expectError("La partie prenante est obligatoire.");
    await user.type(screen.getByLabelText("Partie prenante *"), "Fournisseur Z");
    await expectError("Le montant doit être supérieur à 0.");
    await user.type(screen.getByLabelText("Montant (TND) *"), "0");
    await expectError("Le montant doit être supérieur à 0.");
    await user.clear(screen.getByLabelText("Montant (TND) *"));
    await user.type(screen.getByLabelText("Montant (TND) *"), "300");
    await expectError("Le compte bancaire est obligatoire.");
    expect(await db.select("SELECT id FROM portefeuille_items")).toEqual([]);
  });
});
