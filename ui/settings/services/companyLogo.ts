// The company logo: a path picked in the host's file dialog, previewed through the host (the file
// is never copied; the setting keeps the path where it lies).
import { open } from "../../host/dialog";
import { invoke } from "../../host/invoke";

export const LOGO_FILTER = { name: "Image", extensions: ["png", "jpg", "jpeg", "svg", "webp", "bmp"] };

// The chosen path, or null when the user cancelled.
export async function chooseLogoFile(): Promise<string | null> {
  const answer: unknown = await open({ multiple: false, filters: [LOGO_FILTER] });
  return typeof answer === "string" ? answer : null;
}

export function readImageAsDataUrl(path: string): Promise<string> {
  return invoke("read_image_as_data_url", { path });
}

// The text after the last "/" or "\\" of a path.
export function fileNameOf(path: string): string {
  return path.split(/[\\/]/).pop() ?? path;
}
