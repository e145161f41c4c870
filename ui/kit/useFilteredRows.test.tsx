// @vitest-environment jsdom
// A list filtered by a search field draws the rows of an earlier text for a moment after each key;
// clicks and keys landing then act on the rows of the text now typed.
import "../../tests/support/dom";
import { useRef, useState } from "react";
import { describe, expect, it } from "vitest";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { clicking, dispatchAtOnce, typing } from "../../tests/support/fastKeys";
import { LongTableBody, type LongTableHandle } from "./longTable";
import { useFilteredRows } from "./useFilteredRows";

const ARTICLES = Array.from({ length: 20 }, (_, index) => `Article ${index + 1}`);
const containing = (names: string[], text: string) => names.filter((name) => name.includes(text));

function PickerList({ chosen }: { chosen: string[] }) {
  const [search, setSearch] = useState("");
  const [selected, setSelected] = useState<number | null>(null);
  const table = useRef<LongTableHandle>(null);
  const { shown, current } = useFilteredRows(ARTICLES, search, containing);
  return (
    <>
      <input
        aria-label="Recherche"
        value={search}
        onChange={(event) => {
          setSearch(event.target.value);
          setSelected(null);
        }}
        onKeyDown={(event) => table.current?.keyDown(event)}
      />
      <table>
        <LongTableBody
          rows={shown}
          currentRows={current}
          rowKey={(name) => name}
          renderRow={(name, _index, rowProps) => (
            <tr {...rowProps}>
              <td>{name}</td>
            </tr>
          )}
          colSpan={1}
          emptyText="Aucun article"
          selectedIndex={selected}
          onSelect={setSelected}
          onActivate={(name) => chosen.push(name)}
          handleRef={table}
        />
      </table>
    </>
  );
}

const drawn = () => screen.queryAllByRole("row").map((row) => row.textContent);
const rowOf = (name: string) => screen.getByText(name, { exact: true }).closest("tr")!;

describe("a list filtered as it is typed", () => {
  it("takes a click on a row drawn for the earlier text only for a row the text now typed keeps, and keeps its selection as the rows catch up", async () => {
    const chosen: string[] = [];
    render(<PickerList chosen={chosen} />);
    const search = screen.getByLabelText<HTMLInputElement>("Recherche");
    await waitFor(() => expect(drawn()).toHaveLength(20));

    // "1" keeps "Article 1" and "Article 10" … "Article 19"; the twenty rows are still drawn.
    await dispatchAtOnce([
      ...typing(search, "1"),
      clicking(rowOf("Article 2"), "dblclick"),
      clicking(rowOf("Article 12"), "dblclick"),
      clicking(rowOf("Article 15"), "click"),
    ]);
    expect(drawn()).toHaveLength(20);
    expect(chosen).toEqual(["Article 12"]);

    await waitFor(() => expect(drawn()).toEqual(containing(ARTICLES, "1")));
    expect(screen.getAllByRole("row").filter((row) => row.getAttribute("aria-selected") === "true").map((row) => row.textContent)).toEqual([
      "Article 15",
    ]);
    fireEvent.keyDown(search, { key: "Enter" });
    expect(chosen).toEqual(["Article 12", "Article 15"]);
  });
});
