// Text laid out with the advances of its font's outlines, as Chromium lays it out, whatever font
// rendering the desktop asks for, so that a page breaks its lines alike in the window and in a PDF
// that Chromium makes of it.
//
// WebKitGTK renders fonts as the process's GTK settings say (which follow the desktop's settings
// manager). Antialiased and hinted at most slightly, it places every glyph at the advance the font's
// outlines give; monochrome, or hinted at medium or full, it rounds each advance to a whole device
// pixel at the desktop's font DPI. A line of 13 px DejaVu Sans then comes out up to half a percent
// wider or narrower than Chromium draws it, and 2 % narrower in print, whose zoom lays it out at
// 12.2 px: the preview, the print and the PDF break rows at other words.
#pragma once

namespace webshell {

// Antialiased text, hinted slightly (vertically only; glyph advances are left as they are), for
// every view of the process; the subpixel order and the font DPI stay the desktop's. Set by the
// application, it outranks the desktop's settings, including those it announces later.
void use_outline_advances();

}  // namespace webshell
