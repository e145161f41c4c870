// @vitest-environment jsdom
import "../../tests/support/dom";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { startHost, type TestHost } from "../../tests/support/host";
import { invoke, setTransport } from "../host/invoke";
import { SendByEmailDialog, type SendByEmailDialogProps } from "./SendByEmailDialog";
import { emailAddressPattern, splitAddressList } from "./services/sendDocument";

let host: TestHost;
let asked: string[] = [];
const CONFIGURED = `dialog.${process.pid}.${Date.now()}@velmora.test`;

beforeAll(async () => {
  host = await startHost();
  await invoke("email_save_password", { email: CONFIGURED, password: "secret-app-password" });
  const real = host.transport;
  setTransport({
    send(cmd, args) {
      asked.push(cmd);
      return real.send(cmd, args);
    },
  });
});
afterAll(async () => {
  await invoke("email_delete_password", { email: CONFIGURED }).catch(() => {});
  await host.stop();
});

function open(props: Partial<SendByEmailDialogProps> = {}) {
  asked = [];
  const getHtml = vi.fn(async () => "<html></html>");
  render(
    <SendByEmailDialog
      open
      onOpenChange={() => {}}
      senderEmail={CONFIGURED}
      senderName="Velmora"
      defaultTo="client@nord.tn"
      defaultSubject="Facture N° 00005 - Velmora"
      defaultBody={"Bonjour,\n\nCordialement,"}
      filename="Facture N° 00005.pdf"
      getHtml={getHtml}
      {...props}
    />,
  );
  return getHtml;
}

describe("splitAddressList and emailAddressPattern", () => {
  it.each([
    ["a@x.tn; b@y.tn", ["a@x.tn", "b@y.tn"]],
    [" a@x.tn ,, b@y.tn\tc@z.tn ", ["a@x.tn", "b@y.tn", "c@z.tn"]],
    ["", []],
  ])("splits %j", (text, expected) => expect(splitAddressList(text)).toEqual(expected));

  it.each([
    ["a@b.c", true],
    ["a@mail.b.tn", true],
    ["a@b", false],
    ["a@@b.tn", false],
    ["a b@c.tn", false],
  ])("tests %s", (address, valid) => expect(emailAddressPattern.test(address)).toBe(valid));
});

describe("SendByEmailDialog", () => {
  it("explains where to set sending up, without asking the host for an empty sender", async () => {
    open({ senderEmail: "  " });
    await screen.findByText(/Aucun email n'est renseigné pour la société\./);
    expect(asked).toEqual([]);
  });

  it("says sending is not set up when no password is stored", async () => {
    open({ senderEmail: "nobody@velmora.test" });
    await screen.findByText(/L'envoi d'emails n'est pas encore configuré\./);
    expect(asked).toEqual(["email_has_password", "email_keyring_problem"]);
  });

  it("checks the recipients, then the copies, before getting the HTML", async () => {
    const user = userEvent.setup();
    const getHtml = open();
    const send = screen.getByRole("button", { name: "Envoyer" });
    expect(send).toHaveProperty("disabled", true);
    await waitFor(() => expect(send).toHaveProperty("disabled", false));
    expect(screen.getByLabelText("À")).toHaveProperty("value", "client@nord.tn");

    const cases: [string, string, string][] = [
      ["", "c@copie.tn", "Renseignez au moins un destinataire."],
      ["a@b", "", "Adresse email invalide : a@b"],
      ["ok@b.tn; x@@y.tn", "bad", "Adresse email invalide : x@@y.tn"],
      ["ok@b.tn", "ok@c.tn, bad", "Adresse email invalide : bad"],
    ];
    for (const [to, cc, message] of cases) {
      await user.clear(screen.getByLabelText("À"));
      if (to) await user.type(screen.getByLabelText("À"), to);
      await user.clear(screen.getByLabelText("Cc (optionnel)"));
      if (cc) await user.type(screen.getByLabelText("Cc (optionnel)"), cc);
      await user.click(send);
      expect((await screen.findByRole("alert")).textContent).toBe(message);
    }
    expect(getHtml).not.toHaveBeenCalled();
    expect(asked).toEqual(["email_has_password"]);
  });

  it("shows the failure of getting the HTML and keeps what was typed", async () => {
    const user = userEvent.setup();
    open({ getHtml: async () => Promise.reject(new Error("Document non prêt.")) });
    const send = screen.getByRole("button", { name: "Envoyer" });
    await waitFor(() => expect(send).toHaveProperty("disabled", false));
    await user.type(screen.getByLabelText("Objet"), " !");
    await user.click(send);
    expect((await screen.findByRole("alert")).textContent).toBe("Document non prêt.");
    expect(screen.getByLabelText("Objet")).toHaveProperty("value", "Facture N° 00005 - Velmora !");
    expect(asked).toEqual(["email_has_password"]);
  });
});

// A host that reaches no keyring (browser mode on a machine without a desktop session): the settings
// page could not store anything, so the dialog says what is missing instead of sending the user there.
describe("SendByEmailDialog without a keyring", () => {
  let lone: TestHost;
  beforeAll(async () => {
    lone = await startHost({ env: { DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent/bus" } });
  });
  afterAll(async () => {
    await lone.stop();
    setTransport(host.transport);
  });

  it("tells that a desktop session's keyring is needed", async () => {
    open({ senderEmail: "contact@velmora.test" });
    const text = await screen.findByText(/aucun trousseau de clés de session de bureau n'est accessible ici/);
    expect(text.textContent).toContain("Lancez l'application depuis une session de bureau (dans sa fenêtre)");
    expect(screen.queryByText(/Paramètres/)).toBeNull();
    // Its own and the corner's.
    expect(screen.getAllByRole("button", { name: "Fermer" })).toHaveLength(2);
  });
});
