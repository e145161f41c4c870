// @vitest-environment jsdom
import "../../../../tests/support/dom";
import { useState } from "react";
import { afterAll, beforeAll, expect, it } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { startHost, type TestHost } from "../../../../tests/support/host";
import { PEER_SECRET, startSmtpPeer, type SmtpPeer } from "../../../../tests/support/smtpPeer";
import { setTransport } from "../../../host/invoke";
import { emailDeletePassword, emailGetConfig, emailSaveConfig, emailSavePassword, GOOGLE_SMTP_HOST } from "../../services/emailAccount";
import { EmailSendingSection } from "./EmailSendingSection";

// The host answers slowly on a busy machine.

// Each run uses addresses of its own, since the test session's keyring is shared.
const run = `${Date.now()}${process.pid}`;
const sender = `compta${run}@velmora.test`;

let peer: SmtpPeer;
let host: TestHost;
beforeAll(async () => {
  peer = await startSmtpPeer(sender);
  host = await startHost({ env: { SSL_CERT_FILE: peer.ca } });
});
afterAll(async () => {
  await host?.stop();
  await peer?.stop();
});

// The section with the page's "Email" and company name fields standing in.
function Section({ initial }: { initial: string }) {
  const [address, setAddress] = useState(initial);
  const [company, setCompany] = useState("");
  return (
    <>
      <input aria-label="Adresse" value={address} onChange={(event) => setAddress(event.target.value)} />
      <input aria-label="Société" value={company} onChange={(event) => setCompany(event.target.value)} />
      <EmailSendingSection address={address.trim()} companyName={company} loaded />
    </>
  );
}

const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const message = () => screen.getByTestId("email-message").textContent;

it("agrees with the host on the Google server", async () => {
  expect((await emailGetConfig(`x${run}@gmail.com`)).host).toBe(GOOGLE_SMTP_HOST);
});

it("sets up the account by hand after a failed automatic setup, tests it and deletes it", async () => {
  const user = userEvent.setup();
  render(<Section initial="" />);
  expect(screen.getByText(/\(à renseigner plus haut\)/)).toBeTruthy();
  expect(button("Enregistrer le mot de passe").disabled).toBe(true);
  expect(button("Envoyer un email de test").disabled).toBe(true);
  expect(screen.queryByRole("button", { name: "Supprimer le mot de passe" })).toBeNull();

  // An address without a domain gives the server search nothing to try.
  await user.type(screen.getByLabelText("Adresse"), "compta@");
  await user.type(screen.getByLabelText(/Mot de passe d'application/), "abcd efgh ijkl mnop");
  await user.click(button("Enregistrer le mot de passe"));
  await waitFor(() =>
    expect(message()).toBe(
      "Impossible de trouver automatiquement le serveur d'envoi de cette adresse. Utilisez les options avancées.",
    ),
  );
  expect(screen.getByTestId("email-advanced")).toBeTruthy();

  await user.clear(screen.getByLabelText("Adresse"));
  await user.type(screen.getByLabelText("Adresse"), sender);
  // The address's reaction fills the server guessed for its domain; the fields are typed after it.
  await waitFor(() => expect((screen.getByLabelText("Serveur SMTP") as HTMLInputElement).value).toBe("mail.velmora.test"));
  await user.clear(screen.getByLabelText("Serveur SMTP"));
  await user.type(screen.getByLabelText("Serveur SMTP"), "127.0.0.1");
  await user.selectOptions(screen.getByLabelText("Sécurité"), "starttls");
  expect((screen.getByLabelText("Port") as HTMLInputElement).value).toBe("587");
  await user.selectOptions(screen.getByLabelText("Sécurité"), "ssl");
  expect((screen.getByLabelText("Port") as HTMLInputElement).value).toBe("465");
  for (const port of ["", "70000"]) {
    fireEvent.change(screen.getByLabelText("Port"), { target: { value: port } });
    await user.click(button("Enregistrer le mot de passe"));
    await waitFor(() => expect(button("Enregistrer le mot de passe").textContent).toBe("Enregistrer le mot de passe"));
    expect(message()).toBe("Port SMTP invalide.");
  }
  fireEvent.change(screen.getByLabelText("Port"), { target: { value: String(peer.port("tls")) } });
  await user.clear(screen.getByLabelText(/Mot de passe d'application/));
  await user.type(screen.getByLabelText(/Mot de passe d'application/), PEER_SECRET);
  await user.click(button("Enregistrer le mot de passe"));
  await waitFor(() => expect(message()).toBe("Mot de passe enregistré. Cliquez sur « Envoyer un email de test »."));
  expect(screen.getByTestId("email-configured")).toBeTruthy();
  expect((screen.getByLabelText(/Mot de passe d'application/) as HTMLInputElement).value).toBe("");

  // The test message carries the company name of the page, saved or not.
  await user.type(screen.getByLabelText("Société"), "Sté Nour");
  await user.click(button("Envoyer un email de test"));
  await waitFor(() => expect(message()).toBe(`Email de test envoyé à ${sender}. Vérifiez votre boîte de réception.`), {
    timeout: 15000,
  });
  expect(peer.message(1)).toMatchObject({ from_name: "Sté Nour", to: [sender] });

  await user.click(button("Supprimer le mot de passe"));
  await waitFor(() => expect(message()).toBe("Mot de passe supprimé."));
  expect(screen.queryByTestId("email-configured")).toBeNull();
  expect(button("Envoyer un email de test").disabled).toBe(true);
});

it("shows the Google help for a Google address, and ignores a late answer for an earlier address", async () => {
  const slow = `lent${run}@gmail.com`;
  await emailSavePassword(slow, PEER_SECRET);
  // The earlier address's two reads (password, settings) are held until released; every other
  // invocation goes straight through.
  let release!: () => void;
  const gate = new Promise<void>((resolve) => (release = resolve));
  let started!: () => void;
  const bothStarted = new Promise<void>((resolve) => (started = resolve));
  const slowAnswers: Promise<unknown>[] = [];
  setTransport({
    send(cmd, args) {
      if (args.email !== slow) return host.transport.send(cmd, args);
      const answer = gate.then(() => host.transport.send(cmd, args));
      if (slowAnswers.push(answer) === 2) started();
      return answer;
    },
  });
  const user = userEvent.setup();
  render(<Section initial={`vite${run}@gmail.com`} />);
  await screen.findByTestId("google-help");

  const current = `autre${run}@velmora.test`;
  await emailSaveConfig(current, "127.0.0.1", peer.port("tls"), "ssl");
  await user.clear(screen.getByLabelText("Adresse"));
  await user.type(screen.getByLabelText("Adresse"), slow);
  await bothStarted;
  await user.clear(screen.getByLabelText("Adresse"));
  await user.type(screen.getByLabelText("Adresse"), current);
  await waitFor(() => expect(screen.queryByTestId("google-help")).toBeNull());
  // The late answers arrive and their handlers run (a task after them, every promise has settled).
  await act(async () => {
    release();
    await Promise.all(slowAnswers);
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
  expect(slowAnswers).toHaveLength(2);
  expect(screen.queryByTestId("google-help")).toBeNull();
  expect(screen.queryByTestId("email-configured")).toBeNull();

  setTransport(host.transport);
  await emailDeletePassword(slow);
});
