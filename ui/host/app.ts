// The application's identity, from the host's "app" service.
import { invoke } from "./invoke";

export const getVersion = (): Promise<string> => invoke<string>("plugin:app|version");
export const getName = (): Promise<string> => invoke<string>("plugin:app|name");
export const getIdentifier = (): Promise<string> => invoke<string>("plugin:app|identifier");
export const getShellVersion = (): Promise<string> => invoke<string>("plugin:app|shell_version");
export const getBundleType = (): Promise<string | null> => invoke<string | null>("plugin:app|bundle_type");
