import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHost, type TestHost } from "../../tests/support/host";
import { decodeBytes, encodeBytes } from "./bytes";
import {
  httpTransport,
  invoke,
  invokeUnchecked,
  loadScript,
  onSessionLoss,
  setTransport,
  tokenFromAddress,
  type SessionLoss,
  type Transport,
} from "./invoke";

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

describe("a lost session", () => {
  let host: TestHost;
  beforeAll(async () => {
    host = await startHost();
  });
  afterAll(async () => {
    await host.stop();
  });

  // A page of its own on the host, counting what it sends.
  function page(token = host.token): { sent: () => number } {
    let sent = 0;
    const http = httpTransport({ baseUrl: host.baseUrl, token, origin: true });
    const counting: Transport = {
      send: (...args) => {
        sent += 1;
        return http.send(...args);
      },
      face: () => http.face!(),
    };
    setTransport(counting);
    return { sent: () => sent };
  }
  const outcome = (call: Promise<unknown>) =>
    Promise.race([call.then(() => "settled", () => "settled"), new Promise((resolve) => setTimeout(resolve, 100, "pending"))]);

  it("is the page's loss once a newer page took over: told to the listener, the calls held", async () => {
    page();
    await expect(invoke("plugin:app|version")).resolves.toBe("1.0.8");
    await httpTransport({ baseUrl: host.baseUrl, token: host.token, origin: true }).face!(); // a newer page load
    // Without a listener (no page root), the host's text.
    await expect(invoke("plugin:app|version")).rejects.toBe("Page superseded by a newer page load");

    const shown = page();
    await invoke("plugin:app|version");
    await httpTransport({ baseUrl: host.baseUrl, token: host.token, origin: true }).face!();
    const told: SessionLoss[] = [];
    const stop = onSessionLoss((loss) => told.push(loss));
    try {
      const refused = invoke("plugin:app|version");
      expect(await outcome(refused)).toBe("pending");
      expect(told).toEqual(["superseded"]);
      // Later calls never reach the host.
      const sentBefore = shown.sent();
      expect(await outcome(invoke("plugin:app|version"))).toBe("pending");
      expect(shown.sent()).toBe(sentBefore);
    } finally {
      stop();
    }
  });

  it("is the address's fault when the session is refused (no token, or another run's)", async () => {
    page("");
    await expect(invoke("plugin:app|version")).rejects.toBe("Session refusée par l'application hôte (403).");
    page("00");
    const told: SessionLoss[] = [];
    const stop = onSessionLoss((loss) => told.push(loss));
    try {
      expect(await outcome(invoke("plugin:app|version"))).toBe("pending");
      expect(told).toEqual(["address"]);
    } finally {
      stop();
    }
  });

  it("is the program's stop once the host no longer answers: a call, and a script that fails to load", async () => {
    const stopping = await startHost();
    try {
      await expect(invoke("plugin:app|version")).resolves.toBe("1.0.8");
      // While the program runs, a script that fails to load fails as it came.
      const unloaded = new Error("script not loaded");
      await expect(loadScript(() => Promise.reject(unloaded))).rejects.toBe(unloaded);

      const exited = new Promise((resolve) => stopping.process.once("exit", resolve));
      stopping.process.kill("SIGKILL");
      await exited;
      await expect(invoke("plugin:app|version")).rejects.toBe("L'application ne répond plus : démarrez-la à nouveau.");

      setTransport(stopping.transport);
      let stop = () => {};
      const told = new Promise<SessionLoss>((resolve) => (stop = onSessionLoss(resolve)));
      try {
        const loading = loadScript(() => Promise.reject(unloaded));
        expect(await told).toBe("stopped");
        expect(await outcome(loading)).toBe("pending");
      } finally {
        stop();
      }
    } finally {
      await stopping.stop();
    }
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
