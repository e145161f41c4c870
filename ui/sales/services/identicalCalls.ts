// A double click sends the same request twice before the first one has answered. For the creators
// whose rules let the same request make a second document (a manual delivery note, a delivery of a
// whole order, a refund…), a call identical to one still running on the same handle answers that
// running call's result instead of writing again. Calls made after it answered run as usual.
import type { Executor } from "../../data/database";

const running = new WeakMap<Executor, Map<string, Promise<unknown>>>();

// Maps are written as their entries, so that two quantity maps with the same content match.
function keyOf(operation: string, args: unknown[]): string {
  return `${operation}:${JSON.stringify(args, (_key, value: unknown) => (value instanceof Map ? [...value.entries()] : value))}`;
}

export function joinIdenticalCall<T>(executor: Executor, operation: string, args: unknown[], run: () => Promise<T>): Promise<T> {
  const calls = running.get(executor) ?? new Map<string, Promise<unknown>>();
  running.set(executor, calls);
  const key = keyOf(operation, args);
  const current = calls.get(key);
  if (current) return current as Promise<T>;
  const started = run().finally(() => calls.delete(key));
  calls.set(key, started);
  return started;
}
