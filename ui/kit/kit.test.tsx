// @vitest-environment jsdom
import "../../tests/support/dom";
import { createRef } from "react";
import { describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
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
