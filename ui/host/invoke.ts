// The page's only way to the host: `invoke(cmd, args)`. The transport is chosen by itself: the web
// view's message handler inside the desktop window, else loopback HTTP (browser mode). A refusal
// rejects with the bare text the host sent.
import { decodeBytes, encodeBytes } from "./bytes";

export type InvokeArgs = Record<string, unknown>;

export interface Transport {
  // Answers the envelope's JSON text.
  send(cmd: string, args: InvokeArgs): Promise<string>;
}

export interface Envelope {
  ok: boolean;
  value: unknown;
}

interface MessageHandler {
  postMessage(message: string): Promise<unknown>;
}

function windowHandler(): MessageHandler | undefined {
  const w = globalThis as unknown as { webkit?: { messageHandlers?: { velmora?: MessageHandler } } };
  return w.webkit?.messageHandlers?.velmora;
}

// Binary values are rare; the (costly) walk that turns them back into bytes runs only when the
// answer's text holds one.
function parseEnvelope(text: string): Envelope {
  const parsed = JSON.parse(text) as unknown;
  if (typeof parsed !== "object" || parsed === null || !("ok" in parsed)) {
    throw new Error("Réponse invalide de l'application hôte.");
  }
  const envelope = parsed as Envelope;
  if (envelope.ok && text.includes('"$bytes"')) envelope.value = decodeBytes(envelope.value);
  return envelope;
}

export function webViewTransport(handler: MessageHandler): Transport {
  return {
    async send(cmd, args) {
      return String(await handler.postMessage(JSON.stringify({ cmd, args })));
    },
  };
}

export interface HttpTransportOptions {
  baseUrl: string; // "http://127.0.0.1:PORT"
  token?: string; // outside a page (Node tests): sent as a header with the Origin
}

// Browser mode: the page first opens a session (taking over from any earlier page), then posts
// every invocation with its page number.
export function httpTransport({ baseUrl, token }: HttpTransportOptions): Transport {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  if (token) {
    headers["X-Velmora-Token"] = token;
    headers["Origin"] = baseUrl;
  }
  let page: Promise<number> | undefined;
  const openSession = async () => {
    const response = await fetch(`${baseUrl}/__velmora/session`, { method: "POST", headers, credentials: "same-origin" });
    if (!response.ok) throw `Session refusée par l'application hôte (${response.status}).`;
    return ((await response.json()) as { page: number }).page;
  };
  return {
    async send(cmd, args) {
      page ??= openSession();
      const body = JSON.stringify({ cmd, args, page: await page });
      const response = await fetch(`${baseUrl}/__velmora/invoke`, {
        method: "POST",
        headers,
        body,
        credentials: "same-origin",
        keepalive: false,
      });
      if (!response.ok) throw `${await response.text()} (${response.status})`;
      return response.text();
    },
  };
}

let transport: Transport | undefined;

// Replaces the transport (tests bind `invoke` to a host they started).
export function setTransport(next: Transport | undefined): void {
  transport = next;
}

function currentTransport(): Transport {
  if (!transport) {
    const handler = windowHandler();
    transport = handler ? webViewTransport(handler) : httpTransport({ baseUrl: globalThis.location.origin });
  }
  return transport;
}

export async function invoke<T = unknown>(cmd: string, args: InvokeArgs = {}): Promise<T> {
  const envelope = parseEnvelope(await currentTransport().send(cmd, encodeBytes(args) as InvokeArgs));
  if (!envelope.ok) throw envelope.value;
  return envelope.value as T;
}

// The link script the host puts in every page reaches the host through the page's own invoke, so
// its invocations travel in the page's session.
(globalThis as { __webshellInvoke?: typeof invoke }).__webshellInvoke = invoke;

// The page always runs inside the host, in the window and in browser mode alike.
export function isInsideHost(): boolean {
  return true;
}
