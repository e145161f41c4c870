import { describe, expect, it } from "vitest";
import { likePattern } from "./likePattern";

describe("likePattern", () => {
  it.each([
    ["loy", "%loy%"],
    ["50%", "%50\\%%"],
    ["a_b", "%a\\_b%"],
    ["C:\\x", "%C:\\\\x%"],
    ["", "%%"],
  ])("%s", (text, pattern) => {
    expect(likePattern(text)).toBe(pattern);
  });
});
