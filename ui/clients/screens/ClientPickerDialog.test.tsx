// @vitest-environment jsdom
import "../../../tests/support/dom";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import { typeAndPickAtOnce, type BetweenKeys } from "../../../tests/support/fastKeys";
import { startHost, type TestHost } from "../../../tests/support/host";
import { initDatabase } from "../../data/init";
import { ClientPickerDialog } from "./ClientPickerDialog";

let host: TestHost;
beforeAll(async () => {
  host = await startHost();
  const db = await initDatabase();
  // A year of clients, listed from "Client 0001 SARL"; the one searched for holds the only number
  // with its digits.
  await db.execute(
    `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4999)
     INSERT INTO clients (societe, nom, num_tel, ville) SELECT printf('Client %04d SARL', i), printf('Gérant %04d', i), printf('71 %06d', i), 'Sfax' FROM n`,
  );
  await db.execute("INSERT INTO clients (societe, nom, num_tel, ville) VALUES ('Elzi Lolo SARL', 'Elzi', '98 765 432', 'Sousse')");
});
afterAll(() => host?.stop());

const drawnNames = () => screen.queryAllByRole("row").slice(1).map((row) => row.querySelectorAll("td")[1]?.textContent);

describe("ClientPickerDialog", () => {
  it.each<BetweenKeys>(["microtasks", "nothing"])(
    "chooses the client of the number typed at full speed, ArrowDown and Enter following at once (%s between keys)",
    async (between) => {
      const onSelect = vi.fn();
      const onClose = vi.fn();
      render(<ClientPickerDialog isOpen onClose={onClose} onSelect={onSelect} />);
      await waitFor(() => expect(screen.getByText("5000 client(s)")).toBeTruthy());

      await typeAndPickAtOnce(screen.getByPlaceholderText("Rechercher par ID, client, gérant, téléphone..."), "98 765 432", between);

      await waitFor(() => expect(drawnNames()).toEqual(["Elzi Lolo SARL"]));
      expect(onSelect.mock.calls).toEqual([[expect.objectContaining({ societe: "Elzi Lolo SARL", num_tel: "98 765 432" })]]);
      expect(onClose).toHaveBeenCalledTimes(1);
    },
  );
});
