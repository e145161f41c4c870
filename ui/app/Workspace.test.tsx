// @vitest-environment jsdom
import "../../tests/support/dom";
import { Suspense, useEffect, useState, type ReactElement } from "react";
import { describe, expect, it } from "vitest";
import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { AccessProvider, useAccess } from "../access";
import { MENU, FOOTER_ENTRY } from "./sidebarMenu";
import { lazyScript } from "../kit/lazyScript";
import { preloadPageOf, type RenderViewPage } from "./viewPages";
import { VIEW_IDS } from "./views";
import { Workspace } from "./Workspace";

// Every page is a small form, so that a remount shows as an emptied field; "clients" can open a
// client statement and the statement can go back.
let mounts = 0;
function FormPage({ name }: { name: string }) {
  const [text, setText] = useState("");
  useEffect(() => {
    mounts++;
  }, []);
  return (
    <label>
      {name}
      <input value={text} onChange={(event) => setText(event.target.value)} />
    </label>
  );
}

const testPages: RenderViewPage = (view, navigation) => {
  if (view === "clients") {
    return <button onClick={() => navigation.onViewFiche({ id: 7, nom: "Ben Ali" })}>Fiche</button>;
  }
  if (view === "fiche-client") {
    return navigation.selectedClient ? <button onClick={navigation.onBack}>Retour {String(navigation.selectedClient.nom)}</button> : null;
  }
  return <FormPage name={view} />;
};

function GrantButton() {
  const { grantAccess } = useAccess();
  return <button onClick={grantAccess}>test-grant</button>;
}

function show(updateVersion: string | null = null) {
  const user = userEvent.setup();
  render(
    <AccessProvider>
      <GrantButton />
      <Workspace updateVersion={updateVersion} renderPage={testPages} />
    </AccessProvider>,
  );
  const sidebar = within(screen.getByRole("complementary"));
  const entry = (label: string) => sidebar.getAllByRole("button", { name: label });
  const active = () => sidebar.queryAllByRole("button", { current: "page" }).map((b) => b.textContent);
  return { user, sidebar, entry, active };
}

describe("Sidebar", () => {
  it("offers every view but the client statement, and starts on the dashboard with Utilitaires closed", () => {
    const { sidebar, active } = show();
    const views: string[] = [];
    for (const item of MENU) {
      if (item.kind === "view") views.push(item.view);
      else for (const e of item.entries) views.push(...(e.kind === "view" ? [e.view] : e.entries.map((x) => x.view)));
    }
    views.push(FOOTER_ENTRY.view);
    expect(new Set(views)).toEqual(new Set(VIEW_IDS.filter((v) => v !== "fiche-client")));
    expect(views).toHaveLength(29);

    expect(active()).toEqual(["Tableau de bord"]);
    // The first "Vente" is the sales group; the second, inside Statistiques, is an entry.
    const expanded = (name: string) => sidebar.getAllByRole("button", { name })[0].getAttribute("aria-expanded");
    for (const name of ["Vente", "Employés", "Fournisseurs", "Trésorerie", "Relevés", "Statistiques"]) {
      expect(expanded(name)).toBe("true");
    }
    expect(expanded("Utilitaires")).toBe("false");
    expect(sidebar.queryByText("Ancienne situation")).toBeNull();
  });

  it("marks a closed Trésorerie or Utilitaires holding the current view, never a closed Vente", async () => {
    const { user, sidebar, entry, active } = show();
    const marker = () => sidebar.queryByTestId("closed-group-marker");

    await user.click(entry("Mouvements")[0]);
    await user.click(sidebar.getByRole("button", { name: "Trésorerie" }));
    expect(marker()).not.toBeNull();
    await user.click(sidebar.getByRole("button", { name: "Trésorerie" }));
    expect(marker()).toBeNull();

    await user.click(entry("Devis")[0]);
    await user.click(sidebar.getAllByRole("button", { name: "Vente" })[0]);
    expect(sidebar.queryByText("Devis")).toBeNull();
    expect(marker()).toBeNull();
    expect(active()).toEqual([]);

    await user.click(sidebar.getByRole("button", { name: "Utilitaires" }));
    await user.click(entry("Ancienne situation")[0]);
    await user.click(sidebar.getByRole("button", { name: "Utilitaires" }));
    expect(marker()).not.toBeNull();
  });

  it("reopens Trésorerie and Relevés when a treasury view becomes current; Relevés is active for a statement", async () => {
    const { user, sidebar, entry, active } = show();
    await user.click(sidebar.getByRole("button", { name: "Relevés" }));
    expect(sidebar.queryByText("Relevé de caisse")).toBeNull();
    await user.click(entry("Portefeuille")[0]);
    expect(sidebar.getByText("Relevé de caisse")).toBeTruthy();

    await user.click(entry("Relevé par CCB")[0]);
    expect(active()).toEqual(["Relevé par CCB"]);
    expect(sidebar.getByRole("button", { name: "Relevés" }).className).toContain("bg-[#3b5bcc]");
    expect(sidebar.getByRole("button", { name: "Trésorerie" }).className).not.toContain("bg-[#3b5bcc]");
  });

  it("shows Fermer accès only while access is granted, and it withdraws the grant", async () => {
    const { user, sidebar } = show();
    await user.click(sidebar.getByRole("button", { name: "Utilitaires" }));
    expect(sidebar.getByRole("button", { name: "Accès" })).toBeTruthy();
    expect(sidebar.queryByRole("button", { name: "Fermer accès" })).toBeNull();
    expect(sidebar.queryByTestId("access-granted-dot")).toBeNull();

    await user.click(screen.getByRole("button", { name: "test-grant" }));
    expect(sidebar.getByTestId("access-granted-dot")).toBeTruthy();
    await user.click(sidebar.getByRole("button", { name: "Fermer accès" }));
    expect(sidebar.queryByRole("button", { name: "Fermer accès" })).toBeNull();
    expect(sidebar.queryByTestId("access-granted-dot")).toBeNull();
  });
});

describe("Workspace", () => {
  it("drops a half-filled form on a view change and keeps it when the current view is chosen again", async () => {
    const { user, entry } = show();
    const field = () => screen.getByRole("textbox") as HTMLInputElement;
    await user.type(field(), "brouillon");
    mounts = 0;
    await user.click(entry("Tableau de bord")[0]);
    expect(field().value).toBe("brouillon");
    expect(mounts).toBe(0);

    await user.click(entry("Article")[0]);
    expect(screen.getByText("inventory")).toBeTruthy();
    await user.click(entry("Tableau de bord")[0]);
    expect(field().value).toBe("");

    // The three portfolio views each mount their own page.
    await user.click(entry("Portefeuille")[0]);
    await user.type(field(), "x");
    await user.click(entry("Impayés")[0]);
    expect(field().value).toBe("");
  });

  it("goes to the client statement and back; any sidebar entry leaves it, with no entry active there", async () => {
    const { user, entry, active } = show();
    await user.click(entry("Clients")[0]);
    await user.click(screen.getByRole("button", { name: "Fiche" }));
    expect(screen.getByRole("button", { name: "Retour Ben Ali" })).toBeTruthy();
    expect(active()).toEqual([]);
    await user.click(screen.getByRole("button", { name: "Retour Ben Ali" }));
    expect(active()).toEqual(["Clients"]);

    await user.click(screen.getByRole("button", { name: "Fiche" }));
    await user.click(entry("Recettes")[0]);
    expect(screen.queryByRole("button", { name: /Retour/ })).toBeNull();
    expect(active()).toEqual(["Recettes"]);
  });

  it("keeps the update banner on Voir dans Paramètres and hides it for good on ×", async () => {
    const { user, active } = show("1.2.0");
    const banner = () => screen.queryByRole("status");
    expect(banner()?.textContent).toContain("Nouvelle version 1.2.0 disponible.");
    expect(within(banner()!).getByText("1.2.0").tagName).toBe("STRONG");
    await user.click(screen.getByRole("button", { name: "Voir dans Paramètres" }));
    expect(active()).toEqual(["Paramètres"]);
    expect(banner()).not.toBeNull();
    await user.click(screen.getByRole("button", { name: "Fermer" }));
    expect(banner()).toBeNull();
  });
});

describe("a page of a script of its own", () => {
  // Two pages whose scripts arrive when the test says. The page's own boundary says "suspendu"
  // when the page suspends: React then holds the page back until 300 ms after that text.
  function scriptedPages() {
    const arrivals = new Map<string, () => void>();
    const page = (name: string) =>
      lazyScript(
        () => new Promise<{ Page: () => ReactElement }>((resolve) => arrivals.set(name, () => resolve({ Page: () => <p>page {name}</p> }))),
        "Page",
      );
    const pages = { inventory: page("inventory"), invoices: page("invoices") };
    const element = (view: string) => {
      const Page = pages[view as keyof typeof pages];
      return Page ? <Page /> : null;
    };
    const renderPage: RenderViewPage = (view) => <Suspense fallback={<p>suspendu</p>}>{element(view) ?? <FormPage name={view} />}</Suspense>;
    const arrive = (name: string) => act(async () => arrivals.get(name)?.());
    return { renderPage, preloadPage: (view: string) => preloadPageOf(element(view)), arrive };
  }

  it("shows the waiting text until its script arrives, then the page without suspending; a script that arrives after a later choice shows nothing", async () => {
    const { renderPage, preloadPage, arrive } = scriptedPages();
    render(
      <AccessProvider>
        <Workspace updateVersion={null} renderPage={renderPage} preloadPage={preloadPage} />
      </AccessProvider>,
    );
    const entry = (label: string) => within(screen.getByRole("complementary")).getAllByRole("button", { name: label })[0];
    const main = () => screen.getByRole("main").textContent;

    act(() => entry("Article").click());
    expect(main()).toBe("Chargement…");
    await arrive("inventory");
    expect(main()).toBe("page inventory");

    act(() => entry("Facture client").click());
    act(() => entry("Devis").click());
    await arrive("invoices");
    expect(main()).toBe("quotations");
    act(() => entry("Facture client").click());
    expect(main()).toBe("page invoices");
    act(() => entry("Article").click());
    expect(main()).toBe("page inventory");
  });
});
