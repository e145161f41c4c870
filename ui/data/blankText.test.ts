import { describe, expect, it } from "vitest";
import { isBlankText } from "./blankText";

describe("isBlankText", () => {
  it.each([
    ["", true],
    ["   ", true],
    ["\u200B", true],
    ["\u200C\u200D", true],
    ["\uFEFF", true],
    ["\u2060", true],
    ["\u00A0", true],
    ["\u2009\u202F\u200A", true],
    ["\t\n\u3000", true],
    [" \u200B\u00A0\u200E ", true],
    ["Vis", false],
    ["\u200BVis\u200B", false],
    ["0", false],
    ["-", false],
  ])("%j → %s", (text, blank) => {
    expect(isBlankText(text)).toBe(blank);
  });
});
