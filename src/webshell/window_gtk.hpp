// The desktop window: a GTK 3 window holding a WebKitGTK web view that loads the embedded front end
// from the shell's own scheme and carries invocations through a script message handler. When the
// web process that draws the page ends (a crash, the memory limit), the window closes the dialogs
// that page asked for and loads its start page again, with kWebProcessEndedMarker in the address's
// fragment so that the page can tell the user; when the new one ends too, before it lasted, the
// window shows the host's own message instead and stops.
#pragma once

#include <memory>
#include <string>

#include "src/webshell/config.hpp"

namespace webshell {

class App;

inline constexpr const char* kAppScheme = "velmora";
inline constexpr const char* kAppOrigin = "velmora://localhost";
// The fragment of the start page loaded again after the page's web process ended.
inline constexpr const char* kWebProcessEndedMarker = "web-process-ended";

class WebWindow {
 public:
  // Throws std::runtime_error when the window cannot be created.
  WebWindow(App& app, const WindowConfig& config);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  void* gtk_window() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace webshell
