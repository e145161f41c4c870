// The page's only way to the host: `invoke(cmd, args)`. The transport is chosen by itself: the web
// view's message handler inside the desktop window, else loopback HTTP (browser mode). A refusal
// rejects with the bare text the host sent, except the refusals that mean the page has lost its way
// to the host (another tab took the application over, the address lacks the run's token, or the
// program behind the page has stopped): these become the page's session loss, which the root shows
// in place of the whole page.
import { decodeBytes, encodeBytes } from "./bytes";
import { Channel, deliverChannelMessage } from "./channel";
import type { HostCommand, HostCommandAnswer, HostCommandArgList } from "./commands";

export type InvokeArgs = Record<string, unknown>;

// Who answers the page's dialogs. "window": the host's own (native dialogs in the window; in
// browser mode, the scripted stand-in of tests). "browser": the page itself, with in-page boxes,
// the browser's downloads and its file chooser, since no native dialog can reach the user there.
export type HostFace = "window" | "browser";

export interface Transport {
  // Answers the envelope's JSON text. With `streamed`, the invocation carries channel messages,
  // which the transport hands to deliverChannelMessage as they come.
  send(cmd: string, args: InvokeArgs, streamed?: boolean): Promise<string>;
  // The face the host told; a transport without one has the window's.
  face?(): Promise<HostFace>;
  // Whether the host still answers at all, asked once something failed to reach it; a transport
  // without it always reaches the host (the window: the host is the page's own process).
  answers?(): Promise<boolean>;
}

// The host's refusal of every call of a page that a newer page load took over.
const SUPERSEDED = "Page superseded by a newer page load";

// Why the page can no longer reach the host: another tab (a newer page load) took the application
// over, the address does not carry this run's token (the bare address, one of an earlier run), or
// the program behind the page has stopped (killed, crashed, closed).
export type SessionLoss = "superseded" | "address" | "stopped";

// What a call of a page whose program stopped is rejected with when no root shows the loss.
const STOPPED = "L'application ne répond plus : démarrez-la à nouveau.";

// A transport's refusal that means the session is lost; `text` is what a caller without a listener
// is rejected with.
class SessionRefusal {
  constructor(
    readonly loss: SessionLoss,
    readonly text: string,
  ) {}
}

type SessionLossListener = (loss: SessionLoss) => void;

const lossListeners = new Set<SessionLossListener>();
let sessionLoss: SessionLoss | undefined;

// Tells `listener` once the page has lost its session (at once when it already has). While a listener
// is registered, the call that met the loss and every later one never settle and never reach the
// host: the listener shows the loss in place of the whole page, so no screen answers the refusal
// with an empty list or a failure of its own. Without one (tests outside a page), they reject with
// the host's text as any refusal does.
export function onSessionLoss(listener: SessionLossListener): () => void {
  lossListeners.add(listener);
  if (sessionLoss) listener(sessionLoss);
  return () => {
    lossListeners.delete(listener);
  };
}

// Runs one exchange with the host, turning a lost session into the page's loss.
async function inSession<T>(exchange: () => Promise<T>): Promise<T> {
  if (sessionLoss && lossListeners.size > 0) return new Promise<T>(() => {});
  try {
    return await exchange();
  } catch (error) {
    if (!(error instanceof SessionRefusal)) throw error;
    sessionLoss ??= error.loss;
    if (lossListeners.size === 0) throw error.text;
    for (const listener of lossListeners) listener(sessionLoss);
    return new Promise<T>(() => {});
  }
}

// A request the loopback transport saw refused: a 403 means the page holds no valid token for this run.
function refusal(status: number, text: string): unknown {
  return status === 403 ? new SessionRefusal("address", text) : text;
}

// Loads a script of the page on first use (a page's code, a library). When it fails because the
// program behind the page has stopped, that is the page's loss, as for a call; any other failure
// rejects as it came.
export async function loadScript<T>(load: () => Promise<T>): Promise<T> {
  try {
    return await load();
  } catch (error) {
    return inSession(async () => {
      if ((await currentTransport().answers?.()) === false) throw new SessionRefusal("stopped", STOPPED);
      throw error;
    });
  }
}

export interface Envelope {
  ok: boolean;
  value: unknown;
}

interface MessageHandler {
  postMessage(message: string): Promise<unknown>;
}

// The window's bridge, set in the top frame only: it tells the host that the message comes from
// that frame.
function windowHandler(): MessageHandler | undefined {
  const post = (globalThis as unknown as { __webshellPost?: (message: string) => Promise<unknown> }).__webshellPost;
  return post ? { postMessage: post } : undefined;
}

// Browser mode: the start address carries the per-run secret in its fragment ("#token=…"), which is
// never sent to a server. It is read once and kept in memory only.
export function tokenFromAddress(hash: string): string {
  return new URLSearchParams(hash.replace(/^#/, "")).get("token") ?? "";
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
    face: async () => "window",
  };
}

export interface HttpTransportOptions {
  baseUrl: string; // "http://127.0.0.1:PORT"
  token: string; // the per-run secret, sent as a header with every call
  origin?: boolean; // outside a page (Node tests): name the Origin too, which a browser sets itself
}

// A streamed answer is lines of JSON: channel messages {"channel", "message"}, then the envelope.
async function readStreamedAnswer(response: Response): Promise<string> {
  if (!response.body) return response.text();
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  let pending = "";
  let envelope = "";
  const take = (line: string) => {
    if (!line.trim()) return;
    const parsed = JSON.parse(line) as { channel?: number; message?: unknown; ok?: unknown };
    if (typeof parsed.channel === "number" && !("ok" in parsed)) deliverChannelMessage(parsed.channel, parsed.message);
    else envelope = line;
  };
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    pending += decoder.decode(value, { stream: true });
    for (let end = pending.indexOf("\n"); end >= 0; end = pending.indexOf("\n")) {
      take(pending.slice(0, end));
      pending = pending.slice(end + 1);
    }
  }
  take(pending + decoder.decode());
  if (!envelope) throw "The host ended the answer before it was complete";
  return envelope;
}

interface Session {
  page: number;
  face: HostFace;
}

// Browser mode: the page first opens a session (taking over from any earlier page), which also
// tells the page's face, then posts every invocation with its page number.
export function httpTransport({ baseUrl, token, origin = false }: HttpTransportOptions): Transport {
  const headers: Record<string, string> = { "Content-Type": "application/json", "X-Velmora-Token": token };
  if (origin) headers["Origin"] = baseUrl;
  // Any answer, a refusal included, means the program still runs; only a failed connection says it
  // has stopped.
  const answers = async () => {
    try {
      await fetch(`${baseUrl}/`, { method: "HEAD", cache: "no-store", credentials: "omit" });
      return true;
    } catch {
      return false;
    }
  };
  // A request or an answer that could not be read: the page's loss when the program has stopped,
  // else the failure as it came (a connection that broke while the program runs).
  const reached = async <T>(exchange: Promise<T>): Promise<T> => {
    try {
      return await exchange;
    } catch (error) {
      if (await answers()) throw error;
      throw new SessionRefusal("stopped", STOPPED);
    }
  };
  let session: Promise<Session> | undefined;
  const openSession = async (): Promise<Session> => {
    const response = await reached(fetch(`${baseUrl}/__velmora/session`, { method: "POST", headers, credentials: "omit" }));
    if (!response.ok) throw refusal(response.status, `Session refusée par l'application hôte (${response.status}).`);
    const answer = (await reached(response.json())) as { page: number; face?: unknown };
    return { page: answer.page, face: answer.face === "browser" ? "browser" : "window" };
  };
  return {
    async face() {
      session ??= openSession();
      return (await session).face;
    },
    async send(cmd, args, streamed = false) {
      session ??= openSession();
      const { page } = await session;
      const body = JSON.stringify(streamed ? { cmd, args, page, stream: true } : { cmd, args, page });
      const response = await reached(
        fetch(`${baseUrl}/__velmora/invoke`, {
          method: "POST",
          headers,
          body,
          credentials: "omit",
          keepalive: false,
        }),
      );
      if (!response.ok) throw refusal(response.status, `${await reached(response.text())} (${response.status})`);
      return reached(streamed ? readStreamedAnswer(response) : response.text());
    },
    answers,
  };
}

let transport: Transport | undefined;

// Replaces the transport (tests bind `invoke` to a host they started), with a session of its own.
export function setTransport(next: Transport | undefined): void {
  transport = next;
  sessionLoss = undefined;
}

function currentTransport(): Transport {
  if (!transport) {
    const handler = windowHandler();
    transport = handler
      ? webViewTransport(handler)
      : httpTransport({ baseUrl: globalThis.location.origin, token: tokenFromAddress(globalThis.location.hash) });
  }
  return transport;
}

// The page's face, as its transport tells it.
export async function hostFace(): Promise<HostFace> {
  return (await inSession(async () => currentTransport().face?.())) ?? "window";
}

// Invokes a host command of the typed table in ./commands.ts.
export function invoke<K extends HostCommand>(cmd: K, ...[args]: HostCommandArgList<K>): Promise<HostCommandAnswer<K>> {
  return invokeUnchecked(cmd, args as InvokeArgs | undefined) as Promise<HostCommandAnswer<K>>;
}

// Invokes any name, typed or not: only for tests that show how the host refuses a name the table
// does not hold.
// A channel among the arguments travels as its number and listens until the answer.
export async function invokeUnchecked(cmd: string, args: InvokeArgs = {}): Promise<unknown> {
  const channels = Object.values(args).filter((value): value is Channel<unknown> => value instanceof Channel);
  const wire = channels.length
    ? Object.fromEntries(Object.entries(args).map(([key, value]) => [key, value instanceof Channel ? value.id : value]))
    : args;
  channels.forEach((channel) => channel.open());
  try {
    return await inSession(async () => {
      const envelope = parseEnvelope(await currentTransport().send(cmd, encodeBytes(wire) as InvokeArgs, channels.length > 0));
      if (envelope.ok) return envelope.value;
      throw envelope.value === SUPERSEDED ? new SessionRefusal("superseded", SUPERSEDED) : envelope.value;
    });
  } finally {
    channels.forEach((channel) => channel.close());
  }
}

// The link script the host puts in every page reaches the host through the page's own invoke, so
// its invocations travel in the page's session.
(globalThis as { __webshellInvoke?: typeof invoke }).__webshellInvoke = invoke;

// The page always runs inside the host, in the window and in browser mode alike.
export function isInsideHost(): boolean {
  return true;
}
