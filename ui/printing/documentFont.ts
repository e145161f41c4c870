// The shipped faces a document uses (regular, bold, and the italic of a credit note's notice; the
// monospaced regular of a receipt's references), and the same faces as style rules holding their
// bytes: the print HTML carries them, so that a document drawn apart from the page (the print
// frame, the PDF conversion, which loads nothing but data: addresses) is drawn in the letters its
// pages were measured in.
import { bytesToBase64 } from "../host/bytes";
import { shippedFontFamily, shippedMonoFontFamily } from "../kit/fontFamily";
import { loadShippedFaces, shippedFaces, shippedFontDisplay, type ShippedFace } from "../kit/shippedFont";

const textFaces = shippedFaces.filter(
  (face) => face.family === shippedFontFamily && !(face.weight === "700" && face.style === "italic"),
);
const monoFace = shippedFaces.filter((face) => face.family === shippedMonoFontFamily && face.weight === "400");

export const documentFaces: readonly ShippedFace[] = [...textFaces, ...monoFace];

// Only a document with monospaced text carries the monospaced face (about 0.19 MB inline).
export function documentUsesMono(area: Element): boolean {
  return area.querySelector(".font-mono") !== null;
}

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
const fontCss = new Map<ShippedFace, Promise<string>>();

function faceCss(face: ShippedFace): Promise<string> {
  let css = fontCss.get(face);
  if (!css) {
    css = faceBytes(face).then(
      (bytes) =>
        `@font-face{font-family:"${face.family}";font-style:${face.style};font-weight:${face.weight};` +
        `font-display:${shippedFontDisplay};src:url(data:font/woff2;base64,${bytes}) format("woff2")}`,
    );
    css.catch(() => fontCss.delete(face));
    fontCss.set(face, css);
  }
  return css;
}

export async function documentFontCss(withMono = false): Promise<string> {
  const rules = await Promise.all([...textFaces, ...(withMono ? monoFace : [])].map(faceCss));
  return rules.join("");
}
