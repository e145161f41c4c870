import { describe, expect, it } from "vitest";
import { reversedOrder } from "./listQuery";

describe("reversedOrder", () => {
  it.each([
    ["created_at DESC, id DESC", "created_at ASC, id ASC"],
    ["due_date ASC, id DESC", "due_date DESC, id ASC"],
    ["date, id", "date DESC, id DESC"],
    ["COALESCE(a, b) desc, id", "COALESCE(a, b) ASC, id DESC"],
    ["name ASC NULLS LAST, id DESC", "name DESC NULLS FIRST, id ASC"],
  ])("%s → %s", (order, reversed) => {
    expect(reversedOrder(order)).toBe(reversed);
  });
});
