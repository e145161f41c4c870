// A desktop's font settings as its settings daemon announces them to the applications on the
// display (the XSETTINGS manager of screen 0: antialiasing, hinting, subpixel order, font DPI), for
// as long as the object lives. GTK reads them when it opens the display and follows them after.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace testing_support {

struct FontSettings {
  bool antialias = true;
  bool hinting = true;
  std::string hint_style = "hintslight";  // hintnone, hintslight, hintmedium, hintfull
  std::string rgba = "none";              // none, rgb, bgr, vrgb, vbgr
  int dpi = 96;
};

class DesktopFontSettings {
 public:
  // Announces `settings` on $DISPLAY; throws when the display cannot be opened or already has a
  // settings manager.
  explicit DesktopFontSettings(const FontSettings& settings);
  ~DesktopFontSettings();
  DesktopFontSettings(const DesktopFontSettings&) = delete;
  DesktopFontSettings& operator=(const DesktopFontSettings&) = delete;

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
};

}  // namespace testing_support
