// Printing from the web view: every print request of the page (window.print(), in the top document
// or in a frame) gets A4 portrait, 3 mm margins, printed backgrounds and CSS lengths at their real
// size (as a PDF of the same page from Chromium has them), then WebKitGTK's own GTK print dialog,
// for the frame that asked.
//
// Test seam. Only when the environment variable VELMORA_PRINT_OUTPUT names a file (it never
// activates by itself), a request prints there as PDF without any dialog, and one JSON line
// {"paper", "orientation", "margins_mm": [top, bottom, left, right]} is appended to that file's name
// with ".log" added. WebKitGTK prints without a dialog only the top document, which shows just the
// preview's pages when printed (the preview's print rules hide everything else).
#pragma once

#include <webkit2/webkit2.h>

namespace webshell {

inline constexpr const char* kPrintOutputVariable = "VELMORA_PRINT_OUTPUT";

// Connects the handler to the view's "print" signal; the dialog is modal to the view's window.
void attach_print_handler(WebKitWebView* view);

}  // namespace webshell
