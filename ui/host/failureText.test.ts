import { describe, expect, it } from "vitest";
import { failureText } from "./failureText";

describe("failureText", () => {
  const full = "Le disque est plein : l'enregistrement dans « /d/gestion_commercial_consommables.db » n'a pas pu se faire. (SQLite error 13: database or disk is full)";
  it.each([
    [new Error("Ajoutez au moins un article."), undefined, "Ajoutez au moins un article."],
    // The host's sentence, as it sent it, in place of the dialog's fixed text.
    [full, "Erreur lors de l'entrée en stock.", full],
    ["Session refusée par l'application hôte (403).", "Erreur", "Session refusée par l'application hôte (403)."],
    // A bare engine text follows what failed.
    ["SQLite error 19: UNIQUE constraint failed: sales_orders.document_number", "Erreur lors de la sauvegarde",
      "Erreur lors de la sauvegarde (SQLite error 19: UNIQUE constraint failed: sales_orders.document_number)"],
    ["SQLite error 1: no such column: x", undefined, "SQLite error 1: no such column: x"],
    [new Error(""), "Erreur lors de la sauvegarde", "Erreur lors de la sauvegarde"],
    ["", "Erreur lors de la sauvegarde", "Erreur lors de la sauvegarde"],
    [undefined, "Erreur lors de la sauvegarde", "Erreur lors de la sauvegarde"],
    [{ code: 5 }, "Erreur lors de la sauvegarde", "Erreur lors de la sauvegarde"],
    [undefined, undefined, "undefined"],
    [new Error(""), undefined, ""],
  ])("%o with %o gives %o", (failure, fallback, text) => {
    expect(failureText(failure, fallback)).toBe(text);
  });
});
