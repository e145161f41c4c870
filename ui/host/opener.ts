// Opens an address with the system's handler (http:, https:, mailto: and tel: only).
import { invoke } from "./invoke";

export async function openUrl(url: string): Promise<void> {
  await invoke("plugin:opener|open_url", { url });
}
