// The font rendering of the conversion's browser. Chromium takes it from fontconfig: monochrome, or
// hinted at medium or full, it rounds each glyph's advance to a whole pixel, so the machine's
// fontconfig would decide where the PDF's lines break. Antialiased and hinted slightly, it places
// glyphs at the advances of the font's outlines, as the window does (src/webshell/text_layout_gtk.hpp),
// and the PDF breaks every line where the window's preview and print do.
#pragma once

#include <string>

namespace velmora::pdf {

// A fontconfig file (given to the browser as FONTCONFIG_FILE) that reads the configuration this
// process reads, so the same fonts are found, then renders every font antialiased and hinted
// slightly.
std::string font_rendering_config();

}  // namespace velmora::pdf
