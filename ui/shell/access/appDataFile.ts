// Reads a text file of the application's data folder through the host's fs service.
import { invoke } from "../host/invoke";

export async function readAppDataTextFile(name: string): Promise<string> {
  return invoke<string>("plugin:fs|read_text_file", { path: `$APPDATA/${name}` });
}
