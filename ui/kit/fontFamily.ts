// The family the page and every document name first. Its faces ship with the program
// (ui/kit/shippedFont.ts), so that the window, the PDF conversion and a browser draw the same
// letters and break lines and pages alike, whatever fonts the desktop has; the families after it
// in the style sheets stand in only where a character is missing from it.
export const shippedFontFamily = "DejaVu Sans";
