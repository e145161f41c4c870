// @vitest-environment jsdom
import "../../../../tests/support/dom";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { startHost, type TestHost } from "../../../../tests/support/host";
import { AccessProvider, verifyAccessPassword } from "../../../access";
import { readCompanySetting } from "../../../data/companySettings";
import { getDatabase } from "../../../data/handles";
import { initDatabase } from "../../../data/init";
import { ClientsPage } from "../../../clients/screens";
import { PasswordChangeSection } from "./PasswordChangeSection";
import { useRead } from "../../../kit/useRead";
import { readProtectionFlags, SecuritySection } from "./SecuritySection";

// The host answers slowly on a busy machine.

// The installation's defaults, written plain for the test; nothing is stored in the database.
let host: TestHost;
let folder: string;
beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "velmora-protections-"));
  const installation = join(folder, "installation.json");
  writeFileSync(installation, '{"defaultPasswords": {"startup": "1111", "modification": "2222"}}');
  host = await startHost({ env: { VELMORA_INSTALLATION_SETTINGS: installation } });
  await initDatabase();
  await getDatabase().execute("INSERT INTO clients (societe, nom) VALUES ('Sté Jasmin', 'Karim')", []);
});
afterAll(async () => {
  await host.stop();
  rmSync(folder, { recursive: true, force: true });
});

function Sections() {
  const stored = useRead(readProtectionFlags, null, "the protections");
  return (
    <AccessProvider>
      <SecuritySection stored={stored} />
      <PasswordChangeSection />
      <ClientsPage onViewFiche={() => {}} />
    </AccessProvider>
  );
}

it("switches a protection only with its current password, and opens the edit actions at once", async () => {
  const user = userEvent.setup();
  render(<Sections />);
  const startup = await screen.findByRole("switch", { name: "Mot de passe au démarrage" });
  const confirm = () => within(screen.getByRole("dialog")).getByRole("button", { name: "Confirmer" });

  // A wrong password, then one with a leading blank: refused, the switch stays on.
  await user.click(startup);
  expect(screen.getByText("Pour désactiver cette protection, veuillez saisir le mot de passe existant.")).toBeTruthy();
  const field = screen.getByLabelText("Mot de passe actuel");
  expect(document.activeElement).toBe(field);
  for (const typed of ["0000", " 1111"]) {
    await user.clear(field);
    await user.type(field, typed);
    await user.click(confirm());
    await screen.findByText("Mot de passe incorrect.");
    expect(startup.getAttribute("aria-checked")).toBe("true");
  }
  // A click on the backdrop cancels, and so does Escape; nothing is stored.
  await user.click(screen.getByTestId("protection-backdrop"));
  expect(screen.queryByRole("dialog")).toBeNull();
  await user.click(startup);
  await user.type(screen.getByLabelText("Mot de passe actuel"), "1111");
  await user.keyboard("{Escape}");
  expect(screen.queryByRole("dialog")).toBeNull();
  expect(await readCompanySetting("app_password_enabled")).toBe("true");

  // The installation's default is the current password while none is stored; Enter confirms.
  await user.click(startup);
  await user.type(screen.getByLabelText("Mot de passe actuel"), "1111{Enter}");
  await waitFor(() => expect(startup.getAttribute("aria-checked")).toBe("false"));
  expect(screen.getByText("Désactivé — Velmora s'ouvre directement sans demander de mot de passe.")).toBeTruthy();
  expect(await readCompanySetting("app_password_enabled")).toBe("false");

  // Modification protection off: the clients page shows its edit actions without the access dialog.
  const row = await screen.findByRole("row", { name: /Sté Jasmin/ });
  expect(within(row).queryByTitle("Modifier")).toBeNull();
  await user.click(screen.getByRole("switch", { name: "Mot de passe de modification et suppression" }));
  await user.type(screen.getByLabelText("Mot de passe actuel"), "2222");
  await user.click(confirm());
  await waitFor(() => expect(within(row).getByTitle("Modifier")).toBeTruthy());
  expect(await readCompanySetting("access_password_enabled")).toBe("false");
});

it("changes a password from the installation's default, refusing an old one with a blank", async () => {
  const user = userEvent.setup();
  render(<Sections />);
  const form = within(screen.getByRole("group", { name: "Mot de passe d'accès administrateur" }));
  const fill = async (old: string, next: string, confirmation: string) => {
    for (const [label, text] of [
      ["Ancien mot de passe", old],
      ["Nouveau mot de passe", next],
      ["Confirmer le nouveau mot de passe", confirmation],
    ]) {
      await user.clear(form.getByLabelText(label));
      await user.type(form.getByLabelText(label), text);
    }
    await user.click(form.getByRole("button", { name: "Confirmer" }));
  };
  await fill(" 2222", "neuf", "neuf");
  await form.findByText("Ancien mot de passe incorrect.");
  await fill("2222", " neuf ", "neuf");
  await form.findByText("Mot de passe administrateur modifié avec succès.");
  expect((form.getByLabelText("Ancien mot de passe") as HTMLInputElement).value).toBe("");
  expect(await verifyAccessPassword("neuf")).toBe(true);
  expect(await readCompanySetting("access_password")).not.toContain("neuf");
});
