// The web view's print handler under the test display: a print request from a frame of the page
// (as the preview's hidden frame makes it) reaches the handler, which presets A4 portrait with
// 3 mm margins; the test seam prints the page's A4 pages into its file; and the frame's print()
// returns, so the page can end its wait.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "src/webshell/gobject_ptr.hpp"
#include "src/webshell/print_gtk.hpp"
#include "support/test_support.hpp"

using namespace testing_support;

namespace {

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the main loop until `done` holds or the time runs out (generous: the test display may be
// shared with many other windows and browsers of a parallel test run).
template <class Done>
bool spin_until(Done done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline)
    g_main_context_iteration(nullptr, FALSE), g_usleep(2000);
  return done();
}

constexpr const char* kPage =
    "<!DOCTYPE html><html><head><style>"
    "@media print{@page{size:A4 portrait;margin:3mm}.screen-only{display:none}}html,body{margin:0;padding:0}"
    ".print-page{box-sizing:border-box;width:210mm;min-height:277mm;padding:8mm;page-break-after:always}"
    ".print-page:last-child{page-break-after:auto}"
    "</style></head><body><p class='screen-only'>toolbar</p><div class='print-area'>"
    "<div class='print-page'>Page un</div><div class='print-page'>Page deux</div><div class='print-page'>Page "
    "trois</div>"
    "</div></body></html>";

// What the preview's hidden frame does: write a document into a frame, print it, remove the frame.
constexpr const char* kFramePrint =
    "const frame = document.createElement('iframe');"
    "frame.setAttribute('style', 'position:fixed;width:0;height:0;border:0;opacity:0;left:0;top:0');"
    "document.body.appendChild(frame);"
    "frame.contentDocument.open(); frame.contentDocument.write('<p>x</p>'); frame.contentDocument.close();"
    "frame.contentWindow.print(); frame.remove(); 'returned';";

}  // namespace

TEST(PrintHandler, FramePrintReachesTheHandlerAndTheSeamPrintsTheA4Pages) {
  if (!std::getenv("DISPLAY") || !gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  TempDir folder;
  const auto output = folder.path() / "printed.pdf";
  setenv(webshell::kPrintOutputVariable, output.c_str(), 1);

  GtkWidget* window = gtk_offscreen_window_new();
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  webshell::attach_print_handler(view);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);

  bool loaded = false;
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
                   }),
                   &loaded);
  webkit_web_view_load_html(view, kPage, "about:blank");
  ASSERT_TRUE(spin_until([&] { return loaded; }, std::chrono::seconds(120)));

  std::string answer;
  webkit_web_view_evaluate_javascript(
      view, kFramePrint, -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        webshell::GObjectPtr<JSCValue> value(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
        *static_cast<std::string*>(data) = value ? webshell::GCharPtr(jsc_value_to_string(value.get())).get()
                                                 : "error: " + webshell::take_error_message(error);
      },
      &answer);
  ASSERT_TRUE(spin_until([&] { return !answer.empty(); }, std::chrono::seconds(120)));
  EXPECT_EQ(answer, "returned");

  // The file is complete once pdfinfo reads it.
  std::string info;
  spin_until(
      [&] {
        if (!std::filesystem::exists(output)) return false;
        auto result = run_process({"/usr/bin/pdfinfo", output.string()}, {}, std::chrono::seconds(10));
        info = result.out;
        return result.exit_code == 0;
      },
      std::chrono::seconds(120));
  EXPECT_NE(info.find("Pages:           3\n"), std::string::npos)
      << info << run_process({"/usr/bin/pdftotext", output.string(), "-"}).out;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  const auto setup = nlohmann::json::parse(read_text(output.string() + ".log"));
  EXPECT_EQ(setup["paper"], GTK_PAPER_NAME_A4);
  EXPECT_EQ(setup["orientation"], "portrait");
  EXPECT_EQ(setup["margins_mm"], nlohmann::json({3.0, 3.0, 3.0, 3.0}));

  unsetenv(webshell::kPrintOutputVariable);
  gtk_widget_destroy(window);
}
