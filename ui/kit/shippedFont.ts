// The faces of the shipped fonts (DejaVu Sans, whose faces hold Latin with its accents, œ, «», …,
// and Arabic, and DejaVu Sans Mono for monospaced text), bundled as files of the build and given to
// the page's font set, which loads a face the first time a text needs it.
import regular from "@fontsource/dejavu-sans/files/dejavu-sans-latin-400-normal.woff2?url";
import bold from "@fontsource/dejavu-sans/files/dejavu-sans-latin-700-normal.woff2?url";
import italic from "@fontsource/dejavu-sans/files/dejavu-sans-latin-400-italic.woff2?url";
import boldItalic from "@fontsource/dejavu-sans/files/dejavu-sans-latin-700-italic.woff2?url";
import monoRegular from "@fontsource/dejavu-mono/files/dejavu-mono-latin-400-normal.woff2?url";
import monoBold from "@fontsource/dejavu-mono/files/dejavu-mono-latin-700-normal.woff2?url";
import { shippedFontFamily, shippedMonoFontFamily } from "./fontFamily";

export interface ShippedFace {
  family: string;
  weight: "400" | "700";
  style: "normal" | "italic";
  url: string;
}

export const shippedFaces: readonly ShippedFace[] = [
  { family: shippedFontFamily, weight: "400", style: "normal", url: regular },
  { family: shippedFontFamily, weight: "700", style: "normal", url: bold },
  { family: shippedFontFamily, weight: "400", style: "italic", url: italic },
  { family: shippedFontFamily, weight: "700", style: "italic", url: boldItalic },
  { family: shippedMonoFontFamily, weight: "400", style: "normal", url: monoRegular },
  { family: shippedMonoFontFamily, weight: "700", style: "normal", url: monoBold },
];

// Text waits for its face rather than showing another font first (the faces are read from the
// executable, in a moment).
export const shippedFontDisplay = "block";

// Gives the page's font set the shipped faces; where the engine has no font loading (a test's
// simulated document), the page keeps its fallback families.
export function registerShippedFont(target: Document = document): void {
  const fonts = target.fonts as FontFaceSet | undefined;
  if (!fonts || typeof FontFace === "undefined") return;
  for (const face of shippedFaces) {
    const fontFace = new FontFace(face.family, `url("${face.url}") format("woff2")`, {
      weight: face.weight,
      style: face.style,
      display: shippedFontDisplay,
    });
    fonts.add(fontFace);
    // The monospaced regular is first needed by the lists' numbers and codes, whose columns would be
    // laid out once in a fallback face and again when it arrives: it loads at start, beside the page.
    if (face.family === shippedMonoFontFamily && face.weight === "400") {
      fontFace.load().catch((error: unknown) => console.warn(`shipped font face ${face.family} ${face.weight}:`, error));
    }
  }
}

// Resolves once the given faces are loaded in the page, so that what is measured is laid out in
// them; a face that fails to load leaves its text in the fallback families, as the page shows it.
export async function loadShippedFaces(faces: readonly ShippedFace[], target: Document = document): Promise<void> {
  const fonts = target.fonts as FontFaceSet | undefined;
  if (!fonts) return;
  await Promise.all(
    faces.map((face) =>
      fonts.load(`${face.style} ${face.weight} 16px "${face.family}"`).catch((error: unknown) => {
        console.warn(`shipped font face ${face.family} ${face.style} ${face.weight}:`, error);
      }),
    ),
  );
}
