// A desktop of the test's own: a virtual X server whose settings manager announces the font
// rendering a desktop asks for (antialiasing, hinting, subpixel order, font DPI), named by DISPLAY
// while the object lives. GTK reads those settings when it opens the display, so a window opened
// meanwhile renders fonts as that desktop would, and the other tests' windows, on the shared test
// display, never see them.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace testing_support {

struct FontSettings {
  bool antialias = true;
  bool hinting = true;
  std::string hint_style = "hintslight";  // hintnone, hintslight, hintmedium, hintfull
  std::string rgba = "none";              // none, rgb, bgr, vrgb, vbgr
  int dpi = 96;
};

class PrivateDesktop {
 public:
  // Throws when the server cannot be started or reached.
  explicit PrivateDesktop(const FontSettings& settings);
  // Closes GTK's connection to the server first, when GTK opened it.
  ~PrivateDesktop();
  PrivateDesktop(const PrivateDesktop&) = delete;
  PrivateDesktop& operator=(const PrivateDesktop&) = delete;

 private:
  void stop();

  std::optional<std::string> previous_display_;
  std::string name_;
  pid_t server_ = -1;
  Display* display_ = nullptr;
  Window manager_ = 0;
};

}  // namespace testing_support
