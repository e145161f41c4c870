// Shared set-up of the front-end tests: screens answer through the real host, which can be slow
// on a loaded machine, so the testing library waits up to 15 s for what a screen shows. A file of
// the build that the code fetches by its address (the shipped font's faces, which Vite addresses
// below /node_modules/ in tests) is read from the project, as the host serves it to the page.
import { readFile } from "node:fs/promises";
import { resolve } from "node:path";
import { configure } from "@testing-library/dom";

configure({ asyncUtilTimeout: 15000 });

const fetchOutside = globalThis.fetch;
globalThis.fetch = async (input: string | URL | Request, init?: RequestInit) => {
  const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
  if (url.startsWith("/node_modules/")) return new Response(await readFile(resolve(url.slice(1))));
  return fetchOutside(input, init);
};
