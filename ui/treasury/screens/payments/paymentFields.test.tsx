// @vitest-environment jsdom
import "../../../../tests/support/dom";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { OutgoingPaymentFields } from "./OutgoingPaymentFields";
import type { OutgoingPaymentMethod } from "./outgoingPayment";
import { emptyIncomingPayment, validateIncomingPayment, type IncomingPaymentValue } from "./incomingPayment";
import { IncomingPaymentFields } from "./IncomingPaymentFields";

let lastIncoming: IncomingPaymentValue = emptyIncomingPayment();
function IncomingHarness({ accounts }: { accounts: { id: number; account_name: string; bank_name: string }[] }) {
  const [value, setValue] = useState(emptyIncomingPayment);
  lastIncoming = value;
  return <IncomingPaymentFields value={value} onChange={setValue} bankAccounts={accounts} />;
}

const accounts = [
  { id: 4, account_name: "Compte A", bank_name: "BIAT", account_number: " 0811 " },
  { id: 9, account_name: "Compte B", bank_name: "STB", account_number: "" },
];
let lastCcb = "";
function OutgoingHarness() {
  const [method, setMethod] = useState<OutgoingPaymentMethod>("transfer");
  const [account, setAccount] = useState<number | "">("");
  const [ccb, setCcb] = useState("");
  const [reference, setReference] = useState("");
  const [echeance, setEcheance] = useState("");
  lastCcb = ccb;
  return (
    <OutgoingPaymentFields
      method={method}
      onMethodChange={setMethod}
      bankAccounts={accounts}
      bankAccountId={account}
      onBankAccountIdChange={setAccount}
      ccb={ccb}
      onCcbChange={setCcb}
      reference={reference}
      onReferenceChange={setReference}
      echeance={echeance}
      onEcheanceChange={setEcheance}
    />
  );
}

describe("payment sub-forms", () => {
  it("keeps what was typed under another method", async () => {
    const user = userEvent.setup();
    render(<IncomingHarness accounts={[]} />);
    await user.click(screen.getByRole("button", { name: "Chèque" }));
    await user.type(screen.getByLabelText("Référence *"), "CH-77");
    await user.click(screen.getByRole("button", { name: "Espèces" }));
    expect(screen.queryByLabelText("Référence *")).toBeNull();
    expect(lastIncoming).toMatchObject({ method: "cash", reference: "CH-77" });
    expect(validateIncomingPayment(lastIncoming)).toBeNull();
    await user.click(screen.getByRole("button", { name: "Virement" }));
    expect((screen.getByLabelText("Référence *") as HTMLInputElement).value).toBe("CH-77");
  });

  it("offers only the empty choice without accounts, so a transfer cannot pass", async () => {
    const user = userEvent.setup();
    render(<IncomingHarness accounts={[]} />);
    await user.click(screen.getByRole("button", { name: "Virement" }));
    await user.type(screen.getByLabelText("Banque *"), "BIAT");
    await user.type(screen.getByLabelText("Référence *"), "V-1");
    const select = screen.getByLabelText("Compte bancaire destination *") as HTMLSelectElement;
    expect([...select.options].map((option) => option.text)).toEqual(["Sélectionner..."]);
    expect(validateIncomingPayment(lastIncoming)).toBe("Pour un virement, référence, banque et compte destination sont obligatoires.");
  });

  it("fills the CCB from the chosen account and keeps a typed one until another account is chosen", async () => {
    const user = userEvent.setup();
    render(<OutgoingHarness />);
    const select = screen.getByLabelText("Compte bancaire *");
    expect([...(select as HTMLSelectElement).options].map((option) => option.text)).toEqual([
      "Sélectionner…",
      "Compte A — BIAT",
      "Compte B — STB",
    ]);
    await user.selectOptions(select, "4");
    expect(lastCcb).toBe("0811");
    const ccb = screen.getByLabelText("CCB N° *");
    await user.clear(ccb);
    await user.type(ccb, "9999");
    await user.click(screen.getByRole("button", { name: "Espèces" }));
    await user.click(screen.getByRole("button", { name: "Virement" }));
    expect(lastCcb).toBe("9999");
    await user.selectOptions(screen.getByLabelText("Compte bancaire *"), "9");
    expect(lastCcb).toBe("");
    await user.click(screen.getByRole("button", { name: "Chèque" }));
    expect(screen.getByLabelText("CCB N°")).toBeTruthy();
  });
});
