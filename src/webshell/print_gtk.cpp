#include "src/webshell/print_gtk.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "src/webshell/gobject_ptr.hpp"

namespace webshell {

namespace {

constexpr double kMarginMm = 3.0;

// WebKitGTK lays a printed page out 1.25 times as wide, in CSS pixels, as its printable width in
// points, so that a CSS pixel prints as 0.8 pt where CSS (and the Chromium of the PDF conversion)
// gives it 0.75 pt, 96 to the inch; the print scale of the GTK dialog applies only when painting
// and does not change where the page clips or breaks. Zooming the root by 0.75 / 0.8 in print gives
// every length its real size: a 210 mm page prints 210 mm wide, and its pages break where the
// document breaks them.
constexpr const char* kPrintSizeCss = "@media print{html{zoom:0.9375}}";

std::optional<std::string> seam_output() {
  const char* value = std::getenv(kPrintOutputVariable);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

GObjectPtr<GtkPageSetup> a4_page_setup() {
  GObjectPtr<GtkPageSetup> setup(gtk_page_setup_new());
  GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  gtk_page_setup_set_paper_size(setup.get(), a4);
  gtk_paper_size_free(a4);
  gtk_page_setup_set_orientation(setup.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_page_setup_set_top_margin(setup.get(), kMarginMm, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup.get(), kMarginMm, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup.get(), kMarginMm, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup.get(), kMarginMm, GTK_UNIT_MM);
  return setup;
}

void log_page_setup(const std::string& output, GtkPageSetup* setup) {
  GtkPaperSize* paper = gtk_page_setup_get_paper_size(setup);
  const bool portrait = gtk_page_setup_get_orientation(setup) == GTK_PAGE_ORIENTATION_PORTRAIT;
  const nlohmann::json line = {
      {"paper", gtk_paper_size_get_name(paper)},
      {"orientation", portrait ? "portrait" : "landscape"},
      {"margins_mm",
       {gtk_page_setup_get_top_margin(setup, GTK_UNIT_MM), gtk_page_setup_get_bottom_margin(setup, GTK_UNIT_MM),
        gtk_page_setup_get_left_margin(setup, GTK_UNIT_MM), gtk_page_setup_get_right_margin(setup, GTK_UNIT_MM)}}};
  std::ofstream(output + ".log", std::ios::app) << line.dump() << "\n";
}

// Prints the top document into the seam's file, without a dialog.
void print_to_seam(WebKitPrintOperation* operation, const std::string& output) {
  GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  gtk_print_settings_set_printer(settings.get(), "Print to File");
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  GCharPtr uri(g_filename_to_uri(output.c_str(), nullptr, nullptr));
  if (!uri) {
    std::cerr << "[print] the print output is no absolute path; nothing printed" << std::endl;
    return;
  }
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  webkit_print_operation_set_print_settings(operation, settings.get());
  log_page_setup(output, webkit_print_operation_get_page_setup(operation));
  // The operation lives until it has finished printing (or failed, which also emits "finished").
  g_signal_connect(g_object_ref(operation), "finished", G_CALLBACK(g_object_unref), nullptr);
  g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer) {
                     std::cerr << "[print] printing failed: " << (error ? error->message : "unknown error")
                               << std::endl;
                   }),
                   nullptr);
  webkit_print_operation_print(operation);
}

gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer) {
  try {
    const auto setup = a4_page_setup();
    webkit_print_operation_set_page_setup(operation, setup.get());
    if (auto output = seam_output()) {
      print_to_seam(operation, *output);
      return TRUE;
    }
  } catch (const std::exception& error) {
    std::cerr << "[print] " << error.what() << std::endl;
  } catch (...) {
    std::cerr << "[print] unexpected failure" << std::endl;
  }
  // WebKitGTK then runs its GTK print dialog, preset as above, for the frame that asked.
  return FALSE;
}

}  // namespace

void attach_print_handler(WebKitWebView* view) {
  webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(view), TRUE);
  // Every frame: the preview prints from a frame of its own.
  std::unique_ptr<WebKitUserStyleSheet, decltype(&webkit_user_style_sheet_unref)> sheet(
      webkit_user_style_sheet_new(kPrintSizeCss, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER,
                                  nullptr, nullptr),
      webkit_user_style_sheet_unref);
  webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(view), sheet.get());
  g_signal_connect(view, "print", G_CALLBACK(on_print), nullptr);
}

}  // namespace webshell
