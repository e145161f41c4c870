// The families the page and every document name first. Their faces ship with the program
// (ui/kit/shippedFont.ts), so that the window, the PDF conversion and a browser draw the same
// letters and break lines and pages alike, whatever fonts the desktop has; the families after them
// in the style sheets stand in only where a character is missing from them.
export const shippedFontFamily = "DejaVu Sans";

// The monospaced text (document numbers, codes, a receipt's references).
export const shippedMonoFontFamily = "DejaVu Sans Mono";
