import { describe, expect, it } from "vitest";
import { clientDisplayName, clientDisplayNameOf, clientManagerName, type ClientNameFields } from "./clientName";

describe("client names", () => {
  it.each<[ClientNameFields | null | undefined, string]>([
    [{ societe: "  Sotudis ", nom: "Ali" }, "Sotudis"],
    [{ societe: "  ", nom: "  Ali  " }, "Ali"],
    [{ societe: null, nom: "Ali" }, "Ali"],
    [{ societe: "", nom: "" }, "—"],
    [{}, "—"],
    [null, "—"],
    [undefined, "—"],
  ])("displays %o as %s", (client, expected) => {
    expect(clientDisplayName(client)).toBe(expected);
    expect(clientDisplayNameOf(client?.societe, client?.nom)).toBe(expected);
  });

  it("names the manager from nom only", () => {
    expect(clientManagerName({ societe: "Sotudis", nom: " Ali " })).toBe("Ali");
    expect(clientManagerName({ societe: "Sotudis", nom: "  " })).toBe("—");
    expect(clientManagerName(null)).toBe("—");
  });
});
