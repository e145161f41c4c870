import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startSettingsHost, type SettingsHost } from "../../tests/support/settings";
import { hashPassword, isPasswordHash } from "./passwordHash";
import {
  changeAccessPassword,
  changeAppPassword,
  isAccessPasswordEnabled,
  isAppPasswordEnabled,
  setAccessPasswordEnabled,
  setAppPasswordEnabled,
  verifyAccessPassword,
  verifyAppPassword,
} from "./passwords";

// The defaults of the shipped installation settings (config/installation.json).
const DEFAULT_STARTUP = "4071";
const DEFAULT_MODIFICATION = "730518";

const protections = [
  {
    name: "modification protection",
    enabledKey: "access_password_enabled",
    passwordKey: "access_password",
    defaultPassword: DEFAULT_MODIFICATION,
    isEnabled: isAccessPasswordEnabled,
    setEnabled: setAccessPasswordEnabled,
    verify: verifyAccessPassword,
    change: changeAccessPassword,
  },
  {
    name: "start-up password",
    enabledKey: "app_password_enabled",
    passwordKey: "app_login_password",
    defaultPassword: DEFAULT_STARTUP,
    isEnabled: isAppPasswordEnabled,
    setEnabled: setAppPasswordEnabled,
    verify: verifyAppPassword,
    change: changeAppPassword,
  },
];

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

describe.each(protections)("$name", (p) => {
  it.each([
    [null, true],
    ["true", true],
    ["  FALSE ", false],
    ["false", false],
    ["no", true],
    ["0", true],
    ["", true],
  ])("enable flag %j reads as %s", async (stored, enabled) => {
    if (stored !== null) await settings.write(p.enabledKey, stored);
    expect(await p.isEnabled()).toBe(enabled);
  });

  it("writes the switch as one row holding true or false", async () => {
    await p.setEnabled(false);
    expect(await settings.read(p.enabledKey)).toBe("false");
    await p.setEnabled(true);
    expect(await settings.db.select("SELECT value FROM company_settings WHERE key = ?", [p.enabledKey])).toEqual([
      { value: "true" },
    ]);
  });

  it.each([[null], [""], ["   "]])("with stored password %j the installation's default is in force", async (stored) => {
    if (stored !== null) await settings.write(p.passwordKey, stored);
    expect(await p.verify(p.defaultPassword)).toBe(true);
    expect(await p.verify(` ${p.defaultPassword}`)).toBe(false);
    expect(await p.verify("")).toBe(false);
    expect(await p.verify()).toBe(false);
  });

  it("stores a changed password trimmed and hashed; typed text is never trimmed", async () => {
    await p.change(p.defaultPassword, "  abc  ", "abc");
    const stored = await settings.read(p.passwordKey);
    expect(isPasswordHash(stored!)).toBe(true);
    expect(stored).not.toContain("abc");
    expect(await p.verify("abc")).toBe(true);
    expect(await p.verify(" abc")).toBe(false);
    expect(await p.verify(p.defaultPassword)).toBe(false);
  });

  it("applies the change rule in order and writes nothing on a refusal", async () => {
    await settings.write(p.passwordKey, await hashPassword("ancien", 1000));
    const before = await settings.read(p.passwordKey);
    const refusals: [string, string, string, string][] = [
      ["faux", "nouveau", "nouveau", "Ancien mot de passe incorrect."],
      [" ancien", "nouveau", "nouveau", "Ancien mot de passe incorrect."],
      ["ancien", "   ", "autre", "Le nouveau mot de passe ne peut pas être vide."],
      ["ancien", "nouveau", "nouvea", "La confirmation ne correspond pas au nouveau mot de passe."],
    ];
    for (const [oldPassword, next, confirmation, message] of refusals) {
      await expect(p.change(oldPassword, next, confirmation)).rejects.toThrow(new Error(message));
    }
    expect(await settings.read(p.passwordKey)).toBe(before);
    await p.change("ancien", " nouveau", "nouveau ");
    expect(await p.verify("nouveau")).toBe(true);
  });

  it("accepts a legacy plain password, trimmed, and replaces it by its hash once it verifies", async () => {
    await settings.write(p.passwordKey, "  secret  ");
    expect(await p.verify(" secret ")).toBe(false);
    expect(await settings.read(p.passwordKey)).toBe("  secret  ");
    expect(await p.verify("secret")).toBe(true);
    const upgraded = await settings.read(p.passwordKey);
    expect(isPasswordHash(upgraded!)).toBe(true);
    expect(await p.verify("secret")).toBe(true);
    expect(await p.verify(p.defaultPassword)).toBe(false);
  });
});

it("keeps the two protections apart", async () => {
  expect(await verifyAppPassword(DEFAULT_MODIFICATION)).toBe(false);
  expect(await verifyAccessPassword(DEFAULT_STARTUP)).toBe(false);
  await changeAppPassword(DEFAULT_STARTUP, "1111", "1111");
  expect(await verifyAccessPassword(DEFAULT_MODIFICATION)).toBe(true);
  await setAppPasswordEnabled(false);
  expect(await isAccessPasswordEnabled()).toBe(true);
});
