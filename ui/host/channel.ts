// A channel: the page's end of a stream of messages that one host command sends while it runs
// (download progress, for example). Passed as an argument, it travels as its number; the host's
// messages reach its callback in the order they were sent, until the command has answered.
type Listener = (message: unknown) => void;

const listening = new Map<number, Listener>();
let lastId = 0;

export class Channel<T> {
  readonly id = ++lastId;
  constructor(private readonly onMessage: (message: T) => void) {}

  // Used by invoke: messages are taken from now until `close`.
  open(): void {
    listening.set(this.id, (message) => this.onMessage(message as T));
  }

  close(): void {
    listening.delete(this.id);
  }
}

// Where the transports hand the host's messages over. A listener's failure is its own: it does not
// stop the messages that follow.
export function deliverChannelMessage(id: number, message: unknown): void {
  const listener = listening.get(id);
  if (!listener) return;
  try {
    listener(message);
  } catch (error) {
    console.error("channel listener failed:", error);
  }
}

// Inside the desktop window the host delivers messages by calling this entry point in the page.
(globalThis as { __webshellChannel?: typeof deliverChannelMessage }).__webshellChannel = deliverChannelMessage;
