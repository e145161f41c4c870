// The order in which names are listed (articles, clients, suppliers, employees, accounts, labels):
// French alphabetical order, so "abc", "École", "Librairie". SQLite orders text by byte, which puts
// capitals before small letters and every accented initial after "z", so a list ordered by name is
// sorted here once it is read, never by the statement.

const french = new Intl.Collator("fr");
const frenchIgnoringCaseAndAccents = new Intl.Collator("fr", { sensitivity: "base" });

type Name = string | null | undefined;

// French order; letter case and accents decide only between names otherwise equal. A missing name
// counts as empty.
export function compareNames(a: Name, b: Name): number {
  return french.compare(a ?? "", b ?? "");
}

// French order with letter case and accents ignored altogether: "ecole" and "École" are equal.
export function compareNamesLoosely(a: Name, b: Name): number {
  return frenchIgnoringCaseAndAccents.compare(a ?? "", b ?? "");
}

// Sorts `rows` in place by the names `keys` read, each key deciding between rows the ones before it
// leave equal; rows equal on every key keep their order. Answers `rows`.
export function sortByNames<T>(rows: T[], ...keys: ((row: T) => Name)[]): T[] {
  return rows.sort((a, b) => {
    for (const key of keys) {
      const order = compareNames(key(a), key(b));
      if (order !== 0) return order;
    }
    return 0;
  });
}
