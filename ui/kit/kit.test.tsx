// @vitest-environment jsdom
import "../../tests/support/dom";
import { createRef, useState, type ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Button, Dialog, DialogContent, DialogTitle, Input, Table, TableBody, TableCell, TableRow } from "./index";

describe("Button", () => {
  it.each([
    [undefined, 1],
    ["button" as const, 0],
  ])("with type %s inside a form submits it %i time(s)", async (type, submits) => {
    const onSubmit = vi.fn((event: { preventDefault(): void }) => event.preventDefault());
    render(
      <form onSubmit={onSubmit}>
        <Button type={type}>Envoyer</Button>
      </form>,
    );
    await userEvent.click(screen.getByRole("button", { name: "Envoyer" }));
    expect(onSubmit).toHaveBeenCalledTimes(submits);
  });
});

describe("class merging and pass-through", () => {
  it("lets a caller's conflicting class replace the kit's and passes refs and attributes on", () => {
    const inputRef = createRef<HTMLInputElement>();
    const tableRef = createRef<HTMLTableElement>();
    render(
      <>
        <Input ref={inputRef} className="h-11" type="password" data-testid="field" />
        <Table ref={tableRef}>
          <TableBody>
            <TableRow>
              <TableCell>1</TableCell>
            </TableRow>
          </TableBody>
        </Table>
      </>,
    );
    const input = screen.getByTestId("field");
    expect(inputRef.current).toBe(input);
    expect(input.getAttribute("type")).toBe("password");
    expect(input.className.split(" ")).toContain("h-11");
    expect(input.className.split(" ")).not.toContain("h-10");
    expect(tableRef.current?.tagName).toBe("TABLE");
    expect(tableRef.current?.parentElement?.className).toContain("overflow-auto");
  });

  it("replaces the dialog panel's maximum width and closes through Escape and the close button", async () => {
    const onOpenChange = vi.fn();
    render(
      <Dialog open onOpenChange={onOpenChange}>
        <DialogContent className="max-w-[400px]" aria-describedby={undefined}>
          <DialogTitle>Titre</DialogTitle>
        </DialogContent>
      </Dialog>,
    );
    const panel = screen.getByRole("dialog");
    expect(panel.className.split(" ")).toContain("max-w-[400px]");
    expect(panel.className.split(" ")).not.toContain("max-w-lg");
    await userEvent.keyboard("{Escape}");
    await userEvent.click(screen.getByRole("button", { name: "Fermer" }));
    expect(onOpenChange.mock.calls).toEqual([[false], [false]]);
  });
});

describe("the focus once a dialog closes", () => {
  // A dialog whose button changes the page, as "Voir la fiche" does: its opener leaves with the page.
  function Pages({ next }: { next: ReactNode }) {
    const [open, setOpen] = useState(false);
    const [first, setFirst] = useState(true);
    return (
      <>
        <button type="button" aria-current="page">
          Clients
        </button>
        <main>
          {first ? (
            <button type="button" onClick={() => setOpen(true)}>
              Ouvrir
            </button>
          ) : (
            next
          )}
        </main>
        <Dialog open={open} onOpenChange={setOpen}>
          <DialogContent aria-describedby={undefined}>
            <DialogTitle>Fiche</DialogTitle>
            <Button
              onClick={() => {
                setFirst(false);
                setOpen(false);
              }}
            >
              Voir la fiche
            </Button>
          </DialogContent>
        </Dialog>
      </>
    );
  }

  it.each([
    ["the first control of the new page", <input key="field" aria-label="Recherche" />, "Recherche"],
    ["the menu's entry of the page, when the new page has no control", <p key="text">Fiche</p>, "Clients"],
  ])("with the opener's page gone, goes to %s", async (_case, next, focused) => {
    const user = userEvent.setup();
    render(<Pages next={next} />);
    await user.click(screen.getByRole("button", { name: "Ouvrir" }));
    await user.click(screen.getByRole("button", { name: "Voir la fiche" }));
    await waitFor(() => expect(document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent).toBe(focused));
  });
});
