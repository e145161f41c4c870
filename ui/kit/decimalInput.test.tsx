// @vitest-environment jsdom
import "../../tests/support/dom";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { TYPED_NUMBER_REFUSAL } from "../data/typedNumber";
import { DecimalInput } from "./decimalInput";

function Field({ negative = false }: { negative?: boolean }) {
  const [text, setText] = useState("");
  return (
    <>
      <label htmlFor="price">Prix</label>
      <DecimalInput id="price" value={text} negative={negative} onChange={(event) => setText(event.target.value)} />
      <button type="button">Ailleurs</button>
    </>
  );
}

describe("DecimalInput", () => {
  it("keeps the comma typed key by key, with the decimal keyboard", async () => {
    render(<Field />);
    const field = screen.getByLabelText("Prix");
    await userEvent.type(field, "1 000,5");
    expect(field).toHaveProperty("value", "1 000,5");
    expect(field.getAttribute("type")).toBe("text");
    expect(field.getAttribute("inputmode")).toBe("decimal");
    await userEvent.click(screen.getByRole("button", { name: "Ailleurs" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("says a refused text beside the field, waiting until the field is left for one still being typed", async () => {
    render(<Field />);
    const field = screen.getByLabelText("Prix");
    await userEvent.type(field, "12,");
    expect(screen.queryByRole("alert")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Ailleurs" }));
    expect(screen.getByRole("alert").textContent).toBe(TYPED_NUMBER_REFUSAL);
    expect(field.getAttribute("aria-invalid")).toBe("true");
    expect(field.getAttribute("aria-describedby")).toBe(screen.getByRole("alert").id);

    await userEvent.clear(field);
    await userEvent.type(field, "1,2,");
    expect(screen.getByRole("alert").textContent).toBe(TYPED_NUMBER_REFUSAL);
    await userEvent.type(field, "{Backspace}{Backspace}");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("refuses a minus unless the field takes negatives", async () => {
    const { unmount } = render(<Field />);
    await userEvent.type(screen.getByLabelText("Prix"), "-5");
    expect(screen.getByRole("alert").textContent).toBe("Le nombre ne peut pas être négatif.");
    unmount();
    render(<Field negative />);
    await userEvent.type(screen.getByLabelText("Prix"), "-5");
    await userEvent.click(screen.getByRole("button", { name: "Ailleurs" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
