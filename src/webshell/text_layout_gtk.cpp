/*
 * Overrides the process's GTK settings for font rendering.
 */
#include "src/webshell/text_layout_gtk.hpp"

#include <gtk/gtk.h>

namespace webshell {

void use_outline_advances() {
  GtkSettings* settings = gtk_settings_get_default();
  // Null when GTK has no default display.
  if (!settings) return;
  g_object_set(settings, "gtk-xft-antialias", 1, "gtk-xft-hinting", 1, "gtk-xft-hintstyle", "hintslight", nullptr);
}

}  // namespace webshell
