import { expect, it } from "vitest";
import { mergeClassNames } from "./classNames";

it("joins truthy class values and lets later utilities win", () => {
  expect(mergeClassNames("px-2 py-1", false, null, ["text-sm", { hidden: false, block: true }], "px-4")).toBe(
    "py-1 text-sm block px-4",
  );
});
