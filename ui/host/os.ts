// Facts about the operating system, from the host's "os" service.
import { invoke } from "./invoke";

export const hostname = (): Promise<string> => invoke("plugin:os|hostname");
export const platform = (): Promise<string> => invoke("plugin:os|platform");
export const osType = (): Promise<string> => invoke("plugin:os|os_type");
export const family = (): Promise<string> => invoke("plugin:os|family");
export const arch = (): Promise<string> => invoke("plugin:os|arch");
export const version = (): Promise<string> => invoke("plugin:os|version");
export const exeExtension = (): Promise<string> => invoke("plugin:os|exe_extension");
// A language tag such as "fr-TN", or null when the system sets none.
export const locale = (): Promise<string | null> => invoke("plugin:os|locale");
