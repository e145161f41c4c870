import { describe, expect, it } from "vitest";
import { failureText } from "./values";

describe("failureText", () => {
  it.each([
    [new Error("Ajoutez au moins un article."), undefined, "Ajoutez au moins un article."],
    ["UNIQUE constraint failed: sales_orders.document_number", "Erreur", "UNIQUE constraint failed: sales_orders.document_number"],
    [new Error(""), "Erreur lors de la sauvegarde", "Erreur lors de la sauvegarde"],
    ["", "Erreur lors de la sauvegarde", "Erreur lors de la sauvegarde"],
    [undefined, "Erreur lors de la sauvegarde", "Erreur lors de la sauvegarde"],
    [undefined, undefined, "undefined"],
    [new Error(""), undefined, ""],
  ])("%o with %o gives %o", (failure, fallback, text) => {
    expect(failureText(failure, fallback)).toBe(text);
  });
});
