// The application's identity, from the host's "app" service.
import { invoke } from "./invoke";

export const getVersion = (): Promise<string> => invoke("plugin:app|version");
export const getName = (): Promise<string> => invoke("plugin:app|name");
export const getIdentifier = (): Promise<string> => invoke("plugin:app|identifier");
export const getShellVersion = (): Promise<string> => invoke("plugin:app|shell_version");
export const getBundleType = (): Promise<string | null> => invoke("plugin:app|bundle_type");
