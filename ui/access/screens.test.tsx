// @vitest-environment jsdom
import "../../tests/support/dom";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { startSettingsHost, type SettingsHost } from "../../tests/support/settings";
import { AccessProvider, useAccess } from "./AccessContext";
import { AccessModal } from "./AccessModal";
import { AppLockScreen } from "./AppLockScreen";

// The defaults of the shipped installation settings (config/installation.json).
const DEFAULT_STARTUP = "4071";
const DEFAULT_MODIFICATION = "730518";

let settings: SettingsHost;
beforeAll(async () => {
  settings = await startSettingsHost();
});
afterAll(async () => {
  await settings.host.stop();
});
beforeEach(async () => {
  await settings.clear();
});

// Makes the settings table unreachable while `run` goes on, so every password check fails.
async function withSettingsUnreachable(run: () => Promise<void>) {
  const errors = vi.spyOn(console, "error").mockImplementation(() => {});
  await settings.db.execute("ALTER TABLE company_settings RENAME TO company_settings_away");
  try {
    await run();
    expect(errors).toHaveBeenCalled();
  } finally {
    await settings.db.execute("ALTER TABLE company_settings_away RENAME TO company_settings");
    errors.mockRestore();
  }
}

describe("AppLockScreen", () => {
  async function showForm() {
    const onUnlocked = vi.fn();
    const user = userEvent.setup();
    render(<AppLockScreen onUnlocked={onUnlocked} />);
    expect(screen.getByText("Chargement…")).toBeTruthy();
    const field = (await screen.findByLabelText("Mot de passe")) as HTMLInputElement;
    const submit = screen.getByRole("button", { name: "Accéder" }) as HTMLButtonElement;
    return { onUnlocked, user, field, submit };
  }

  it("lets the user straight in when the start-up password is off, without showing the form", async () => {
    await settings.write("app_password_enabled", " False ");
    const onUnlocked = vi.fn();
    render(<AppLockScreen onUnlocked={onUnlocked} />);
    await waitFor(() => expect(onUnlocked).toHaveBeenCalledTimes(1));
    expect(screen.queryByLabelText("Mot de passe")).toBeNull();
  });

  it("shows the form focused, ignores Enter on a blank field, empties it on a wrong password", async () => {
    const { onUnlocked, user, field, submit } = await showForm();
    expect(screen.getByText("Velmora")).toBeTruthy();
    expect(screen.getByText("Saisissez le mot de passe pour accéder à l'application.")).toBeTruthy();
    expect(field.id).toBe("app-password");
    expect(field.type).toBe("password");
    expect(field.placeholder).toBe("••••");
    await waitFor(() => expect(document.activeElement).toBe(field));
    expect(submit.disabled).toBe(true);
    await user.type(field, "   {Enter}");
    expect(submit.disabled).toBe(true);
    expect(screen.queryByRole("alert")).toBeNull();

    await user.clear(field);
    await user.type(field, "0000{Enter}");
    expect((await screen.findByRole("alert")).textContent).toBe("Mot de passe incorrect.");
    expect(field.value).toBe("");
    expect(onUnlocked).not.toHaveBeenCalled();
  });

  it("unlocks with the installation's default password, reading Vérification… meanwhile", async () => {
    const { onUnlocked, user, field } = await showForm();
    await user.type(field, DEFAULT_STARTUP);
    await user.click(screen.getByRole("button", { name: "Accéder" }));
    expect((screen.getByRole("button", { name: "Vérification…" }) as HTMLButtonElement).disabled).toBe(true);
    await waitFor(() => expect(onUnlocked).toHaveBeenCalledTimes(1));
  });

  it("reports a failing check and lets the user try again", async () => {
    const { onUnlocked, user, field } = await showForm();
    await withSettingsUnreachable(async () => {
      await user.type(field, `${DEFAULT_STARTUP}{Enter}`);
      // The fixed text says what failed, the host's own text why.
      expect((await screen.findByRole("alert")).textContent).toBe(
        "Erreur lors de la vérification. (SQLite error 1: no such table: company_settings)",
      );
    });
    expect(field.value).toBe(DEFAULT_STARTUP);
    await user.click(screen.getByRole("button", { name: "Accéder" }));
    await waitFor(() => expect(onUnlocked).toHaveBeenCalledTimes(1));
  });

  it("stays locked when the switch cannot be read", async () => {
    const onUnlocked = vi.fn();
    await withSettingsUnreachable(async () => {
      render(<AppLockScreen onUnlocked={onUnlocked} />);
      expect(await screen.findByRole("alert")).toBeTruthy();
    });
    expect(onUnlocked).not.toHaveBeenCalled();
    expect(screen.queryByLabelText("Mot de passe")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Réessayer" }));
    expect(await screen.findByLabelText("Mot de passe")).toBeTruthy();
  });
});

describe("AccessModal", () => {
  const FAILED_CHECK = "Erreur lors de la vérification du mot de passe. (SQLite error 1: no such table: company_settings)";
  function Harness({ isOpen, onClose }: { isOpen: boolean; onClose: () => void }) {
    const { isAccessGranted } = useAccess();
    return (
      <>
        <p data-testid="granted">{String(isAccessGranted)}</p>
        <AccessModal isOpen={isOpen} onClose={onClose} />
      </>
    );
  }

  function open() {
    const onClose = vi.fn();
    const user = userEvent.setup();
    const view = render(
      <AccessProvider>
        <Harness isOpen onClose={onClose} />
      </AccessProvider>,
    );
    const field = screen.getByLabelText("Mot de passe") as HTMLInputElement;
    const confirm = () => screen.getByRole("button", { name: /Confirmer|Vérification…/ }) as HTMLButtonElement;
    const rerender = (isOpen: boolean) =>
      view.rerender(
        <AccessProvider>
          <Harness isOpen={isOpen} onClose={onClose} />
        </AccessProvider>,
      );
    return { onClose, user, field, confirm, rerender };
  }

  it("opens focused with its texts; Enter on the empty field runs the check; a wrong password keeps the text", async () => {
    const { user, field, confirm, onClose } = open();
    expect(screen.getByRole("dialog", { name: "Accès" })).toBeTruthy();
    expect(screen.getByText("Saisissez le mot de passe pour activer l'accès administrateur.")).toBeTruthy();
    expect(field.id).toBe("access-password");
    expect(field.placeholder).toBe("••••••");
    expect(document.activeElement).toBe(field);
    expect(confirm().disabled).toBe(true);

    await user.keyboard("{Enter}");
    expect(await screen.findByText("Mot de passe incorrect.")).toBeTruthy();

    await user.type(field, "123456");
    expect(confirm().disabled).toBe(false);
    await user.keyboard("{Enter}");
    await waitFor(() => expect(confirm().textContent).toBe("Confirmer"));
    expect(screen.getByText("Mot de passe incorrect.")).toBeTruthy();
    expect(field.value).toBe("123456");
    expect(screen.getByTestId("granted").textContent).toBe("false");
    expect(onClose).not.toHaveBeenCalled();
  });

  it("grants access and closes on the right password", async () => {
    const { user, field, confirm, onClose } = open();
    await user.type(field, DEFAULT_MODIFICATION);
    await user.click(confirm());
    expect(confirm().textContent).toBe("Vérification…");
    expect((screen.getByRole("button", { name: "Annuler" }) as HTMLButtonElement).disabled).toBe(true);
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    expect(screen.getByTestId("granted").textContent).toBe("true");
  });

  it("reports a failing check, and clears field and message when opened again", async () => {
    const { user, field, rerender, onClose } = open();
    await withSettingsUnreachable(async () => {
      await user.type(field, `${DEFAULT_MODIFICATION}{Enter}`);
      expect(await screen.findByText(FAILED_CHECK)).toBeTruthy();
    });
    await user.click(screen.getByRole("button", { name: "Annuler" }));
    expect(onClose).toHaveBeenCalledTimes(1);
    rerender(false);
    rerender(true);
    expect((screen.getByLabelText("Mot de passe") as HTMLInputElement).value).toBe("");
    expect(screen.queryByText(FAILED_CHECK)).toBeNull();
    await user.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
