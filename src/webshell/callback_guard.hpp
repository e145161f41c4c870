// One catch-all at every edge where C code calls into ours (GLib main-loop sources, GTK and WebKit
// signal handlers, libsoup handlers): an exception must never unwind through C frames. The kind of
// failure is logged, never its message, which may carry page data.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

namespace webshell {

// Writes "[webshell] uncaught <kind> in <edge>" to standard error.
void log_uncaught(const char* edge, const std::exception* error) noexcept;

// Runs `body`; an exception is logged and `fallback` answered instead.
template <class Body, class Result = std::invoke_result_t<Body>>
Result guarded(const char* edge, Result fallback, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::exception& error) {
    log_uncaught(edge, &error);
  } catch (...) {
    log_uncaught(edge, nullptr);
  }
  return fallback;
}

template <class Body>
void guarded(const char* edge, Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (const std::exception& error) {
    log_uncaught(edge, &error);
  } catch (...) {
    log_uncaught(edge, nullptr);
  }
}

}  // namespace webshell
