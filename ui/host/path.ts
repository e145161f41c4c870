// Path arithmetic and base folders, from the host's "path" service.
import type { BaseDirectory } from "./fs";
import { invoke } from "./invoke";

export const join = (...paths: string[]): Promise<string> => invoke("plugin:path|join", { paths });

// The absolute folder of a base directory, or a path below it.
export const resolveDirectory = (directory: BaseDirectory, path?: string): Promise<string> =>
  invoke("plugin:path|resolve_directory", { directory, path });
