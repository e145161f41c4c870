// The company logo. In the window: a path picked in the host's file dialog, previewed through the
// host (the file is never copied; the setting keeps the path where it lies). In browser mode, where
// a picked file has no path: the image picked in the browser's file chooser, which the host keeps
// in the data folder and whose path there the setting keeps.
import { chooseFile, message } from "../../host/dialog";
import { invoke } from "../../host/invoke";
import { failureText } from "../../host/failureText";

export const LOGO_FILTER = { name: "Image", extensions: ["png", "jpg", "jpeg", "svg", "webp", "bmp"] };

// The chosen path, or null when the user cancelled or the host refused the image (its reason then
// shown to the user).
export async function chooseLogoFile(): Promise<string | null> {
  const chosen = await chooseFile({ filters: [LOGO_FILTER] });
  if (chosen === null) return null;
  if ("path" in chosen) return chosen.path;
  try {
    return await invoke("save_logo_image", { fileName: chosen.name, data: chosen.bytes });
  } catch (error) {
    console.error("Failed to keep the chosen logo:", error);
    await message(failureText(error), { title: "Logo de la société", kind: "error" });
    return null;
  }
}

export function readImageAsDataUrl(path: string): Promise<string> {
  return invoke("read_image_as_data_url", { path });
}

// The text after the last "/" or "\\" of a path.
export function fileNameOf(path: string): string {
  return path.split(/[\\/]/).pop() ?? path;
}
