/*
 * Answers each getter from a fixed text, from uname or from GLib, with no state kept between
 * calls. The locale is the one value that needs work: locale_tag takes the first usable name of
 * GLib's preference list and rewrites it as a tag.
 */
#include "src/webshell/services/os_service.hpp"

#include <glib.h>
#include <sys/utsname.h>

#include <clocale>
#include <string>

namespace webshell {

namespace {

// The user's locale as a language tag ("fr_TN.UTF-8" -> "fr-TN"); null for the C locale.
json locale_tag() {
  // Ordered by preference and ended by a null pointer. GLib owns the array, so it must not be
  // freed here.
  const char* const* names = g_get_language_names();
  for (; names && *names; ++names) {
    std::string name = *names;
    // Cutting comes before the comparison with "C". "sr_RS@latin" becomes "sr_RS", then "sr-RS"; a
    // name with neither mark is kept whole.
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX") continue;  // also "C.UTF-8"
    for (auto& c : name) {
      if (c == '_') c = '-';
    }
    return name;
  }
  return nullptr;
}

class OsService : public Service {
 public:
  std::string name() const override { return "os"; }

  bool handle(const std::string& command, Invocation&, Responder& responder) override {
    // Zeroed first, so the fields are empty texts if uname fails.
    utsname system{};
    uname(&system);
    if (command == "arch") {
      responder.resolve(std::string(system.machine));
    } else if (command == "exe_extension") {
      responder.resolve("");
    } else if (command == "family") {
      responder.resolve("unix");
    } else if (command == "hostname") {
      responder.resolve(std::string(g_get_host_name()));
    } else if (command == "locale") {
      responder.resolve(locale_tag());
    } else if (command == "os_type" || command == "platform") {
      responder.resolve("linux");
    } else if (command == "version") {
      // The kernel's release, not the version of the distribution.
      responder.resolve(std::string(system.release));
    } else {
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<Service> make_os_service() { return std::make_unique<OsService>(); }

}  // namespace webshell
