// Saves killed by statement count on the real host: `countStatements` runs a save through and tells
// how many statements it sent, `killDuring` kills the program (SIGKILL) at the Nth statement of a
// save, right after sending it or once it is answered. Kill points are counted in statements, never
// in time, so a busy machine changes nothing. The layer's transport is the page's (a `freshStart`
// whose modules were loaded for that start).
import type { TestHost } from "../../../tests/support/host";
import type { InvokeArgs, Transport } from "../../host/invoke";

export interface KilledLayer {
  host: TestHost;
  setTransport(transport: Transport): void;
}

const isStatement = (cmd: string) => cmd === "plugin:sql|execute" || cmd === "plugin:sql|select";

/**
 * Runs `save` and answers how many statements it sent and, when `mark` is given, the number of the
 * last statement it marked.
 */
export async function countStatements(
  layer: KilledLayer,
  save: () => Promise<unknown>,
  mark: (args: InvokeArgs) => boolean = () => false,
): Promise<{ total: number; marked: number }> {
  const transport = layer.host.transport;
  let total = 0;
  let marked = 0;
  layer.setTransport({
    send(cmd, args, streamed) {
      if (isStatement(cmd)) total += 1;
      if (isStatement(cmd) && mark(args)) marked = total;
      return transport.send(cmd, args, streamed);
    },
  });
  await save();
  layer.setTransport(transport);
  return { total, marked };
}

/** Runs `save` and kills the program at its `at`th statement; nothing reaches the program after it. Answers once the program has ended. */
export async function killDuring(layer: KilledLayer, save: () => Promise<unknown>, at: number, answered: boolean): Promise<void> {
  const { transport, process } = layer.host;
  const exited = new Promise((resolve) => process.once("exit", resolve));
  let sent = 0;
  layer.setTransport({
    async send(cmd, args, streamed) {
      if (sent >= at) return new Promise<string>(() => undefined);
      if (isStatement(cmd)) sent += 1;
      if (sent < at) return transport.send(cmd, args, streamed);
      const answer = transport.send(cmd, args, streamed).catch(() => undefined);
      if (answered) await answer;
      process.kill("SIGKILL");
      return new Promise<string>(() => undefined);
    },
  });
  void save().catch(() => undefined);
  await exited;
}
