#include "src/lib/pdf/font_rendering.hpp"

#include <fontconfig/fontconfig.h>
#include <glib.h>

#include <memory>

namespace velmora::pdf {

namespace {

// The configuration file fontconfig reads in this process (after FONTCONFIG_FILE and
// FONTCONFIG_PATH), empty when there is none.
std::string own_config_file() {
  std::unique_ptr<FcChar8, decltype(&FcStrFree)> name(FcConfigGetFilename(nullptr, nullptr), FcStrFree);
  return name ? std::string(reinterpret_cast<const char*>(name.get())) : std::string();
}

std::string xml_text(const std::string& text) {
  std::unique_ptr<gchar, decltype(&g_free)> escaped(g_markup_escape_text(text.c_str(), -1), g_free);
  return escaped.get();
}

}  // namespace

std::string font_rendering_config() {
  std::string config =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
  if (const auto own = own_config_file(); !own.empty())
    config += "  <include ignore_missing=\"yes\">" + xml_text(own) + "</include>\n";
  // Last, so that it wins over whatever the configuration above sets for a font.
  config +=
      "  <match target=\"font\">\n"
      "    <edit name=\"antialias\" mode=\"assign\"><bool>true</bool></edit>\n"
      "    <edit name=\"hinting\" mode=\"assign\"><bool>true</bool></edit>\n"
      "    <edit name=\"hintstyle\" mode=\"assign\"><const>hintslight</const></edit>\n"
      "  </match>\n</fontconfig>\n";
  return config;
}

}  // namespace velmora::pdf
