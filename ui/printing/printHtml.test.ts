// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { setTransport } from "../host/invoke";
import {
  buildPrintHtml,
  inlineStyleThreshold,
  loadLogoDataUrl,
  pdfFileName,
  printDocumentCss,
  printHtmlInHiddenFrame,
  printTimeoutMs,
} from "./printHtml";

describe("pdfFileName", () => {
  it.each([
    ["facture-client", "FC-00042", "Facture N° 00042.pdf"],
    ["reglement", "REG 00007", "Règlement N° REG 00007.pdf"],
    ["devis", "DEV-2024/01:a", "Devis N° 2024_01_a.pdf"],
    ["facture-client", "", "Facture N° document.pdf"],
    ["facture-avoir", "FA-00003-01", "Facture avoir N° 00003-01.pdf"],
    ["entree-stock", "ENT-00001", "Bon d'entrée N° 00001.pdf"],
    ["inconnu", "X-1", "Document X-1.pdf"],
  ])("names a %s numbered %j", (kind, number, expected) => {
    expect(pdfFileName(kind, { document_number: number })).toBe(expected);
  });
});

function printArea(): HTMLElement {
  const area = document.createElement("div");
  area.className = "print-area";
  area.innerHTML = [1, 2, 3]
    .map((n) => `<div class="print-page box-border mb-4 shadow-sm outline outline-1 outline-black" data-n="${n}">Page ${n}</div>`)
    .join("");
  document.body.appendChild(area);
  return area;
}

describe("buildPrintHtml", () => {
  afterEach(() => {
    document.head.innerHTML = "";
    document.body.innerHTML = "";
    vi.unstubAllGlobals();
  });

  it("puts the pieces in order, links the sheets and takes the on-screen frame off the pages", async () => {
    document.head.innerHTML = '<link rel="stylesheet" href="/app.css"><link rel="stylesheet" href="/missing.css"><style>.a{color:red}</style>';
    const assetFetch = globalThis.fetch;
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string) =>
        url.endsWith("/app.css") ? new Response(".print-page{x:1}") : url.endsWith(".woff2") ? assetFetch(url) : new Response("", { status: 404 }),
      ),
    );
    const html = await buildPrintHtml(printArea());
    const head =
      '<!DOCTYPE html><html lang="fr"><head><meta charset="utf-8"/><meta name="viewport" content="width=device-width, initial-scale=1"/>' +
      "<style>@font-face{";
    expect(html.startsWith(head)).toBe(true);
    expect(html).toContain(`}</style><style>${printDocumentCss}</style><link rel="stylesheet" href="data:text/css;charset=utf-8;base64,`);
    const encoded = /href="data:text\/css;charset=utf-8;base64,([^"]+)"/.exec(html)![1];
    expect(new TextDecoder().decode(Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0)))).toBe(".print-page{x:1}\n.a{color:red}");
    expect(html).toContain('<body><div class="print-area"><div class="print-page box-border" data-n="1">Page 1</div>');
    expect(html.match(/class="print-page box-border"/g)).toHaveLength(3);
    expect(html.endsWith("</div></body></html>")).toBe(true);
  });

  it("inlines a very large style text with every </style escaped", async () => {
    // Its data URL (base64, four characters for three bytes) passes the threshold.
    const big = `/* </STYLE> */.x{content:"${"a".repeat(Math.ceil(inlineStyleThreshold * 0.76))}"}`;
    document.head.innerHTML = "<style></style>";
    document.head.querySelector("style")!.textContent = big;
    const html = await buildPrintHtml(printArea());
    expect(html).not.toContain("<link");
    expect(html).toContain("/* <\\/style> */");
    expect(html.match(/<\/style>/gi)).toHaveLength(3);
  });

  it.each([
    ["without monospaced text", "", []],
    ["with monospaced text", '<span class="font-mono">FC-00001</span>', [["DejaVu Sans Mono", "normal", "400"]]],
  ])("carries the faces of the shipped fonts that a document %s uses, their files inline", async (_name, extra, mono) => {
    const area = printArea();
    area.firstElementChild!.insertAdjacentHTML("beforeend", extra);
    const html = await buildPrintHtml(area);
    const faces = Array.from(html.matchAll(/@font-face\{([^}]*)\}/g), ([, rule]) => rule);
    const described = faces.map((rule) => /font-family:"([^"]+)";font-style:(\w+);font-weight:(\d+);font-display:block;/.exec(rule)?.slice(1));
    expect(described).toEqual([
      ["DejaVu Sans", "normal", "400"],
      ["DejaVu Sans", "normal", "700"],
      ["DejaVu Sans", "italic", "400"],
      ...mono,
    ]);
    for (const rule of faces) {
      const bytes = atob(/src:url\(data:font\/woff2;base64,([^)]+)\) format\("woff2"\)/.exec(rule)![1]);
      expect(bytes.slice(0, 4)).toBe("wOF2");
      expect(bytes.length).toBeGreaterThan(100_000);
    }
  });
});

describe("printHtmlInHiddenFrame", () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    document.body.innerHTML = "";
  });

  // The frame's window, once the frame is in the page.
  async function frameWindow(): Promise<Window> {
    const frame = document.querySelector("iframe");
    expect(frame).not.toBeNull();
    const view = frame!.contentWindow!;
    view.focus = () => {};
    return view;
  }

  it.each([
    ["print() returning", () => {}],
    ["afterprint", (view: Window) => view.dispatchEvent(new Event("afterprint"))],
  ])("ends once, at %s, and removes the frame", async (_, trigger) => {
    vi.useFakeTimers();
    const printed = vi.fn();
    const done = vi.fn();
    const pending = printHtmlInHiddenFrame("<p>x</p>").then(done);
    const view = await frameWindow();
    view.print = () => {
      printed();
      trigger(view);
    };
    await vi.advanceTimersByTimeAsync(400);
    await pending;
    expect(printed).toHaveBeenCalledTimes(1);
    expect(document.querySelector("iframe")).toBeNull();
    view.dispatchEvent(new Event("afterprint"));
    await vi.advanceTimersByTimeAsync(printTimeoutMs);
    expect(done).toHaveBeenCalledTimes(1);
  });

  it("fails with what print throws and removes the frame", async () => {
    vi.useFakeTimers();
    const pending = printHtmlInHiddenFrame("<p>x</p>");
    const view = await frameWindow();
    view.print = () => {
      throw new Error("no printer");
    };
    const outcome = pending.catch((error: Error) => error.message);
    await vi.advanceTimersByTimeAsync(400);
    expect(await outcome).toBe("no printer");
    expect(document.querySelector("iframe")).toBeNull();
    await vi.advanceTimersByTimeAsync(printTimeoutMs);
  });
});

describe("loadLogoDataUrl", () => {
  afterEach(() => setTransport(undefined));

  it("asks nothing for a blank path and trims the path it reads", async () => {
    const asked: unknown[] = [];
    setTransport({
      async send(cmd, args) {
        asked.push([cmd, args]);
        return JSON.stringify({ ok: true, value: "data:image/png;base64,AA==" });
      },
    });
    expect(await loadLogoDataUrl("   ")).toBeNull();
    expect(asked).toEqual([]);
    expect(await loadLogoDataUrl("  /tmp/logo.png ")).toBe("data:image/png;base64,AA==");
    expect(asked).toEqual([["read_image_as_data_url", { path: "/tmp/logo.png" }]]);
  });

  it("answers null, with both warnings and no second request, when the host cannot read the file", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const fetchSpy = vi.fn();
    vi.stubGlobal("fetch", fetchSpy);
    setTransport({ send: async () => JSON.stringify({ ok: false, value: "Fichier introuvable" }) });
    expect(await loadLogoDataUrl("/nope.png")).toBeNull();
    expect(warn.mock.calls.map((call) => call[0])).toEqual(["read_image_as_data_url (logo) :", "Fallback fetch logo :"]);
    expect(fetchSpy).not.toHaveBeenCalled();
    vi.unstubAllGlobals();
  });
});
