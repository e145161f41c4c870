/*
 * Starts an Xvfb server, learns its display number through a pipe, points DISPLAY at it and
 * publishes font settings there as the XSETTINGS owner. SettingsBlock encodes the settings as the
 * bytes of one window property. The Xlib connection has to stay open while the object lives,
 * because the server drops the manager's window and selection when their client disconnects.
 * stop() undoes this, for the destructor and for a constructor about to throw.
 */
#include "support/private_desktop.hpp"

#include <fcntl.h>
#include <gdk/gdk.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "support/test_support.hpp"

namespace testing_support {

namespace {

// The settings property in the XSETTINGS wire form, in this machine's byte order (which its first
// byte names).
class SettingsBlock {
 public:
  // `count` is written before the entries, so it must equal the number of integer() and text()
  // calls that follow.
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
  // The value comes directly after this header, so integer() and text() call it first. For
  // "Xft/DPI" it writes 4 bytes, the 7 of the name padded to 8, then 4 of serial.
  void header(unsigned char type, const std::string& name) {
    bytes_.push_back(type);
    bytes_.push_back(0);
    const auto length = static_cast<uint16_t>(name.size());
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
    // Entries start on multiples of 4, so rounding the whole block pads the text alone: 16 + 7 =
    // 23 bytes become 24.
    bytes_.resize((bytes_.size() + 3) / 4 * 4, 0);
  }
  std::vector<unsigned char> bytes_;
};

// The display number the server writes on `fd` once it accepts clients; empty when it does not
// within the bound.
std::string display_number(int fd) {
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 200) <= 0) continue;
    char buffer[32];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  const auto end = number.find('\n');
  return end == std::string::npos ? std::string() : number.substr(0, end);
}

}  // namespace

PrivateDesktop::PrivateDesktop(const FontSettings& settings) {
  if (const char* display = std::getenv("DISPLAY")) previous_display_ = display;
  int number_pipe[2];
  if (pipe2(number_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  server_ = spawn({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {},
                  number_pipe[1], quiet);
  // While this process held the writing end, the server's exit would never show as end of input in
  // display_number().
  close(number_pipe[1]);
  close(quiet);
  const std::string number = display_number(number_pipe[0]);
  close(number_pipe[0]);
  name_ = ":" + number;
  if (number.empty() || !(display_ = XOpenDisplay(name_.c_str()))) {
    // No destructor runs for a constructor that throws, so the server is ended and DISPLAY
    // restored here.
    stop();
    throw std::runtime_error("the private test display did not start");
  }
  setenv("DISPLAY", name_.c_str(), 1);

  const int screen = DefaultScreen(display_);
  const Window root = RootWindow(display_, screen);
  manager_ = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
  SettingsBlock block(5);
  block.integer("Xft/Antialias", settings.antialias ? 1 : 0);
  block.integer("Xft/Hinting", settings.hinting ? 1 : 0);
  block.text("Xft/HintStyle", settings.hint_style);
  block.text("Xft/RGBA", settings.rgba);
  // Xft/DPI counts in 1024ths: 96 becomes 98304.
  block.integer("Xft/DPI", settings.dpi * 1024);
  const Atom property = XInternAtom(display_, "_XSETTINGS_SETTINGS", False);
  XChangeProperty(display_, manager_, property, property, 8, PropModeReplace, block.bytes().data(),
                  static_cast<int>(block.bytes().size()));
  const Atom selection = XInternAtom(display_, ("_XSETTINGS_S" + std::to_string(screen)).c_str(), False);
  // The property is complete before ownership is taken, so a client that finds the manager also
  // finds its settings.
  XSetSelectionOwner(display_, selection, manager_, CurrentTime);
  // Xlib buffers requests; this round trip makes sure the server has handled them before GTK
  // connects.
  XSync(display_, False);
}

PrivateDesktop::~PrivateDesktop() {
  // GTK ends the process when its display goes away under it.
  if (GdkDisplay* gtk = gdk_display_get_default(); gtk && name_ == gdk_display_get_name(gtk)) gdk_display_close(gtk);
  stop();
}

void PrivateDesktop::stop() {
  // Closed while the server still runs: XCloseDisplay talks to it, and Xlib ends the process on a
  // broken connection.
  if (display_) XCloseDisplay(display_);
  display_ = nullptr;
  // kill() with -1 would signal every process it may, so a failed fork must not get there.
  if (server_ > 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
  server_ = -1;
  if (previous_display_) {
    setenv("DISPLAY", previous_display_->c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

}  // namespace testing_support
