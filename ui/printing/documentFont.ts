// The shipped faces a document uses (regular, bold, and the italic of a credit note's notice), and
// the same faces as style rules holding their bytes: the print HTML carries them, so that a
// document drawn apart from the page (the print frame, the PDF conversion, which loads nothing but
// data: addresses) is drawn in the letters its pages were measured in.
import { bytesToBase64 } from "../host/bytes";
import { shippedFontFamily } from "../kit/fontFamily";
import { loadShippedFaces, shippedFaces, shippedFontDisplay, type ShippedFace } from "../kit/shippedFont";

export const documentFaces: readonly ShippedFace[] = shippedFaces.filter((face) => !(face.weight === "700" && face.style === "italic"));

// Resolves once `target` (the page, or the frame a document is printed from) has the documents'
// faces, so that what is measured or printed is laid out in them.
export function documentFacesLoaded(target: Document = document): Promise<void> {
  return loadShippedFaces(documentFaces, target);
}

async function faceBytes(face: ShippedFace): Promise<string> {
  const response = await fetch(face.url);
  if (!response.ok) throw new Error(`font face ${face.url}: HTTP ${response.status}`);
  return bytesToBase64(new Uint8Array(await response.arrayBuffer()));
}

// The @font-face rules of the documents' faces, their files inline: the same text for every
// document of the run (the faces are files of the build), made once; a failed read is tried again
// by the next document.
let fontCss: Promise<string> | undefined;

export function documentFontCss(): Promise<string> {
  fontCss ??= buildFontCss().catch((error: unknown) => {
    fontCss = undefined;
    throw error;
  });
  return fontCss;
}

async function buildFontCss(): Promise<string> {
  const rules = await Promise.all(
    documentFaces.map(
      async (face) =>
        `@font-face{font-family:"${shippedFontFamily}";font-style:${face.style};font-weight:${face.weight};` +
        `font-display:${shippedFontDisplay};src:url(data:font/woff2;base64,${await faceBytes(face)}) format("woff2")}`,
    ),
  );
  return rules.join("");
}
