// @vitest-environment jsdom
import "../../tests/support/dom";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type TestHost } from "../../tests/support/host";
import { confirmAction } from "./confirmAction";
import { ask, message } from "./dialog";
import { hostFace } from "./invoke";

// A host without dialog script: the page answers its message boxes itself, as in browser mode.
describe("message boxes of the browser face", () => {
  let host: TestHost;
  beforeAll(async () => {
    host = await startHost();
  });
  afterAll(() => host.stop());

  const box = () => screen.findByRole("alertdialog");
  const focused = () => document.activeElement?.textContent;

  it("asks a confirmation in the page, the focus on the safe button before a removal", async () => {
    await expect(hostFace()).resolves.toBe("browser");
    const answered = confirmAction("Supprimer ce devis ?");
    const shown = await box();
    expect(within(shown).getByRole("heading").textContent).toBe("Confirmation");
    within(shown).getByText("Supprimer ce devis ?");
    expect(within(shown).getAllByRole("button").map((button) => button.textContent)).toEqual(["Annuler", "Confirmer"]);
    await waitFor(() => expect(focused()).toBe("Annuler"));
    // Enter activates the focused button: an Enter pressed out of habit keeps the quotation.
    await userEvent.keyboard("{Enter}");
    await expect(answered).resolves.toBe(false);

    const confirmed = confirmAction("Livrer malgré tout ?", "Stock négatif");
    await userEvent.click(within(await box()).getByRole("button", { name: "Confirmer" }));
    await expect(confirmed).resolves.toBe(true);
    expect(screen.queryByRole("alertdialog")).toBeNull();
  });

  it("titles a question with the application's name, confirms on Enter and cancels on Escape", async () => {
    const yes = ask("Créer les mouvements de stock ?", { kind: "info" });
    const shown = await box();
    expect(within(shown).getByRole("heading").textContent).toBe("Velmora");
    await waitFor(() => expect(focused()).toBe("Oui"));
    await userEvent.keyboard("{Enter}");
    await expect(yes).resolves.toBe(true);

    const no = ask("Créer les mouvements de stock ?", { title: "Mouvements de stock", okButtonLabel: "Oui", cancelButtonLabel: "Non" });
    await box();
    await userEvent.keyboard("{Escape}");
    await expect(no).resolves.toBe(false);
  });

  it("shows one box at a time, in the order asked", async () => {
    const first = confirmAction("Première ?");
    const second = message("Deuxième.", { kind: "error", title: "Erreur" });
    const shown = await box();
    within(shown).getByText("Première ?");
    expect(screen.getAllByRole("alertdialog")).toHaveLength(1);
    await userEvent.click(within(shown).getByRole("button", { name: "Confirmer" }));
    await expect(first).resolves.toBe(true);
    const next = await box();
    within(next).getByText("Deuxième.");
    expect(within(next).getAllByRole("button").map((button) => button.textContent)).toEqual(["OK"]);
    await userEvent.click(within(next).getByRole("button", { name: "OK" }));
    await expect(second).resolves.toBeUndefined();
  });
});
