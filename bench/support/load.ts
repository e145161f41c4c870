// The machine's load average over the last minute, printed beside a figure.
import { loadavg } from "node:os";

export function loadAverage(): string {
  return loadavg()[0].toFixed(1);
}
