import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type TestHost } from "../../tests/support/host";
import { decodeBytes, encodeBytes } from "./bytes";
import { invoke, invokeUnchecked, tokenFromAddress } from "./invoke";

describe("invoke against the real host", () => {
  let host: TestHost;
  beforeAll(async () => {
    host = await startHost();
  });
  afterAll(async () => {
    await host.stop();
  });

  it("answers the version and rejects an unknown name with the bare host text", async () => {
    await expect(invoke("plugin:app|version")).resolves.toBe("1.0.8");
    await expect(invokeUnchecked("x")).rejects.toBe("Command x not found");
    await expect(invokeUnchecked("plugin:fs|remove", { path: "/tmp" })).rejects.toBe(
      "Command plugin:fs|remove not allowed by ACL",
    );
  });
});

describe("binary wire form", () => {
  it("round-trips every byte value, nested in records and lists", () => {
    const all = new Uint8Array(256).map((_, i) => i);
    const wire = JSON.parse(JSON.stringify(encodeBytes({ data: all, list: [all.buffer], n: 1 })));
    expect(wire.data).toEqual({ $bytes: expect.any(String) });
    const back = decodeBytes(wire) as { data: Uint8Array; list: Uint8Array[]; n: number };
    expect(Array.from(back.data)).toEqual(Array.from(all));
    expect(Array.from(back.list[0])).toEqual(Array.from(all));
    expect(back.n).toBe(1);
  });
});

describe("start address token", () => {
  it("is read from the fragment only", () => {
    expect(tokenFromAddress("#token=ab12")).toBe("ab12");
    expect(tokenFromAddress("#a=1&token=ff")).toBe("ff");
    expect(tokenFromAddress("")).toBe("");
    expect(tokenFromAddress("#tokens=ab12")).toBe("");
  });
});
