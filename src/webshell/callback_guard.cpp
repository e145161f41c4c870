/*
 * Writes one line to standard error naming the exception's class and the place it was caught.
 */
#include "src/webshell/callback_guard.hpp"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

namespace webshell {

void log_uncaught(const char* edge, const std::exception* error) noexcept {
  const char* kind = "non-standard exception";
  char* demangled = nullptr;
  if (error) {
    int status = 0;
    // typeid sees the class actually thrown, not std::exception; the demangled name is malloc'ed,
    // hence the free below.
    demangled = abi::__cxa_demangle(typeid(*error).name(), nullptr, nullptr, &status);
    kind = status == 0 && demangled ? demangled : typeid(*error).name();
  }
  std::fprintf(stderr, "[webshell] uncaught %s in %s\n", kind, edge);
  std::free(demangled);
}

}  // namespace webshell
