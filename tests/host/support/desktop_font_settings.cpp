/*
 * Makes the test process the settings manager of the X display, so that applications there pick up
 * chosen font settings. The constructor encodes the settings into a byte block, stores it as a
 * property on a tiny window that is never shown, and only then claims the manager selection and
 * announces it. The open connection holds everything in place until the destructor.
 */
#include "support/desktop_font_settings.hpp"

#include <X11/Xatom.h>

#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

namespace {

// The settings property in the XSETTINGS wire form, in this machine's byte order (which its first
// byte names).
class SettingsBlock {
 public:
  // `count` must equal the number of integer() and text() calls that follow; nothing here checks
  // it.
  explicit SettingsBlock(uint32_t count) {
    bytes_.push_back(std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    bytes_.resize(4, 0);
    card32(0);  // serial
    card32(count);
  }
  void integer(const std::string& name, int32_t value) {
    header(0, name);
    card32(static_cast<uint32_t>(value));
  }
  void text(const std::string& name, const std::string& value) {
    header(1, name);
    card32(static_cast<uint32_t>(value.size()));
    padded(value);
  }
  const std::vector<unsigned char>& bytes() const { return bytes_; }

 private:
  void header(unsigned char type, const std::string& name) {
    bytes_.push_back(type);
    bytes_.push_back(0);
    const auto length = static_cast<uint16_t>(name.size());
    // Copied as it lies in memory, hence the byte order named at the start. The length is that of
    // the name without its padding.
    bytes_.insert(bytes_.end(), reinterpret_cast<const unsigned char*>(&length),
                  reinterpret_cast<const unsigned char*>(&length) + 2);
    padded(name);
    card32(0);  // last change serial
  }
  void card32(uint32_t value) {
    bytes_.insert(bytes_.end(), reinterpret_cast<const unsigned char*>(&value),
                  reinterpret_cast<const unsigned char*>(&value) + 4);
  }
  void padded(const std::string& text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    // Rounds the whole block up to a multiple of 4, which works because each entry starts on one:
    // "Xft/Antialias" begins at byte 16, ends at 29 and is padded to 32.
    bytes_.resize((bytes_.size() + 3) / 4 * 4, 0);
  }
  std::vector<unsigned char> bytes_;
};

}  // namespace

DesktopFontSettings::DesktopFontSettings(const FontSettings& settings) : display_(XOpenDisplay(nullptr)) {
  if (!display_) throw std::runtime_error("the test display cannot be opened");
  const int screen = DefaultScreen(display_);
  const Window root = RootWindow(display_, screen);
  const Atom selection = XInternAtom(display_, ("_XSETTINGS_S" + std::to_string(screen)).c_str(), False);
  if (XGetSelectionOwner(display_, selection) != None) {
    // A constructor that throws gets no destructor call, so the connection is closed here.
    XCloseDisplay(display_);
    throw std::runtime_error("the test display already has a settings manager");
  }
  window_ = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);

  SettingsBlock block(5);
  block.integer("Xft/Antialias", settings.antialias ? 1 : 0);
  block.integer("Xft/Hinting", settings.hinting ? 1 : 0);
  block.text("Xft/HintStyle", settings.hint_style);
  block.text("Xft/RGBA", settings.rgba);
  // The DPI travels in 1024ths: 96 is sent as 98304.
  block.integer("Xft/DPI", settings.dpi * 1024);
  const Atom property = XInternAtom(display_, "_XSETTINGS_SETTINGS", False);
  XChangeProperty(display_, window_, property, property, 8, PropModeReplace, block.bytes().data(),
                  static_cast<int>(block.bytes().size()));

  // Comes after the property is set, so a client that finds an owner also finds the settings.
  XSetSelectionOwner(display_, selection, window_, CurrentTime);
  // Clients already on the display learn of the new manager from this message on the root window.
  XEvent manager{};
  manager.xclient.type = ClientMessage;
  manager.xclient.window = root;
  manager.xclient.message_type = XInternAtom(display_, "MANAGER", False);
  manager.xclient.format = 32;
  manager.xclient.data.l[0] = CurrentTime;
  manager.xclient.data.l[1] = static_cast<long>(selection);
  manager.xclient.data.l[2] = static_cast<long>(window_);
  XSendEvent(display_, root, False, StructureNotifyMask, &manager);
  // Waits until the server has handled all requests, so applications started next see the
  // settings.
  XSync(display_, False);
}

DesktopFontSettings::~DesktopFontSettings() {
  // Closing the connection destroys the window and gives the selection up: the display has no
  // settings manager again.
  XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

}  // namespace testing_support
