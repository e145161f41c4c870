// The real window under the test display when the web process that draws its page is killed: the
// window loads the page again at once, and the new page answers (an invocation, the lock screen,
// the notice that the display was restarted), with the transaction the dead page had left open
// rolled back, and no dialog the dead page asked for (real GTK dialogs: message boxes, file
// dialogs, WebKit's print dialog) left on screen or shown later, their answers dropped harmlessly.
// When the new web process is killed too, before its page lasted, the window shows the host's own
// message in place of the page, loads nothing more, and still closes; killed long after, even
// though that page's load never finished, the page is loaded again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "src/webshell/app.hpp"
#include "src/webshell/services/dialogs.hpp"
#include "support/window_run.hpp"

using namespace testing_support;
using nlohmann::json;

namespace {

// The text of a file of /proc; empty once its process is gone (a read can fail then).
std::string proc_text(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

// The live (not yet reaped) web processes below this one.
std::set<pid_t> live_web_processes() {
  std::map<pid_t, pid_t> parent;
  std::map<pid_t, std::string> name;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string file = entry.path().filename().string();
    if (file.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = proc_text(entry.path() / "stat");
    // "pid (name) state ppid …", where the name may hold spaces and parentheses.
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 4 >= stat.size() || stat[close + 2] == 'Z') continue;
    const pid_t pid = std::stoi(file);
    parent[pid] = static_cast<pid_t>(std::strtol(stat.c_str() + close + 4, nullptr, 10));
    name[pid] = stat.substr(stat.find('(') + 1, close - stat.find('(') - 1);
  }
  std::set<pid_t> found;
  for (const auto& [pid, ppid] : parent) {
    if (!name[pid].starts_with("WebKitWebProces")) continue;
    for (pid_t up = ppid; up > 1 && parent.contains(up); up = parent[up]) {
      if (up == getpid()) {
        found.insert(pid);
        break;
      }
    }
  }
  return found;
}

// The titles of the dialogs on screen now (the host's message boxes and file dialogs).
std::vector<std::string> dialogs_on_screen() {
  std::vector<std::string> titles;
  GList* windows = gtk_window_list_toplevels();
  for (GList* window = windows; window; window = window->next) {
    if (GTK_IS_DIALOG(window->data) && gtk_widget_get_visible(GTK_WIDGET(window->data))) {
      const char* title = gtk_window_get_title(GTK_WINDOW(window->data));
      titles.emplace_back(title ? title : "");
    }
  }
  g_list_free(windows);
  return titles;
}

// Posts `command` through the page's own bridge without waiting for its answer.
void ask_from_page(webshell::App& app, const std::string& command, const json& args) {
  const json request = {{"cmd", command}, {"args", args}};
  ASSERT_EQ(in_page(app, "window.__webshellPost(" + json(request.dump()).dump() + "); return 'asked';"), "asked");
}

// The texts of the labels and buttons the window holds in place of a web view.
std::vector<std::string> native_texts(webshell::App& app) {
  std::vector<std::string> texts;
  std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
    if (GTK_IS_LABEL(widget)) texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    if (GTK_IS_CONTAINER(widget)) {
      GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
      for (GList* child = children; child; child = child->next) walk(GTK_WIDGET(child->data));
      g_list_free(children);
    }
  };
  if (auto* window = static_cast<GtkWidget*>(app.native_window()); window && !page_view(app)) {
    walk(gtk_bin_get_child(GTK_BIN(window)));
  }
  return texts;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const auto& text : texts) all += text + "\n";
  return all;
}

pid_t only_web_process() {
  pid_t pid = -1;
  spin_until([&] {
    const auto found = live_web_processes();
    pid = found.size() == 1 ? *found.begin() : -1;
    return pid > 0;
  });
  return pid;
}

}  // namespace

TEST(WindowWebProcess, KilledWebProcessGivesTheStartPageAgainWhichAnswersAndTellsTheUser) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  const WindowRun run = run_window([](webshell::App& app) {
    ASSERT_TRUE(spin_until([&] { return lock_screen_shown(app); })) << "the first page never showed the lock screen";
    // An operation half-written when the display stops: its transaction is open on the connection.
    ASSERT_EQ(sql(app, "plugin:sql|execute", "BEGIN")["ok"], true);
    ASSERT_EQ(sql(app, "plugin:sql|execute", "CREATE TABLE half_written (x)")["ok"], true);

    // And calls that wait for the user, on screen when the display stops: a message box, a
    // confirmation, a save dialog, and the save dialog of a PDF. Their answers are owed to a page
    // that is gone.
    ask_from_page(app, "plugin:dialog|message", {{"message", "Facture créée avec succès"}, {"title", "Succès"}});
    ask_from_page(app, "plugin:dialog|confirm", {{"message", "Supprimer la facture ?"}, {"title", "Suppression"}});
    ask_from_page(app, "plugin:dialog|save", {{"options", {{"title", "Enregistrer l'export"}}}});
    ask_from_page(app, "generate_pdf", {{"html", "<p>Facture</p>"}, {"filename", "facture.pdf"}});
    ASSERT_TRUE(spin_until([] { return dialogs_on_screen().size() == 4; })) << joined(dialogs_on_screen());

    // And one the page's host side asked just before the end, still to be shown when it comes.
    bool late_cancelled = false;
    std::thread([&app, &late_cancelled, page = app.router().current_page()] {
      webshell::dialogs::show_message(app, page, {.title = "Tardive", .message = "Envoyé."},
                                      [&late_cancelled](bool yes) { late_cancelled = !yes; });
    }).join();

    const pid_t first = only_web_process();
    ASSERT_GT(first, 0) << "no web process found below the host";
    ASSERT_EQ(kill(first, SIGKILL), 0);

    const std::string notice =
        "return String(document.querySelector('[role=\"alert\"]')?.textContent.includes("
        "\"L'affichage de l'application s'est arrêté et a été redémarré\"));";
    ASSERT_TRUE(spin_until([&] { return lock_screen_shown(app) && in_page(app, notice) == "true"; }))
        << "the page did not come back with its lock screen and the restart notice";
    // The marker is taken out of the address, so a later reload does not tell it again.
    EXPECT_EQ(in_page(app, "return location.href;"), "velmora://localhost/index.html");
    EXPECT_EQ(in_page(app, "return String(!!document.querySelector('[role=\"alert\"] button'));"), "true");

    // Nothing the ended page asked for is on screen or comes up, and what it was owed is dropped.
    EXPECT_EQ(joined(dialogs_on_screen()), "");
    EXPECT_TRUE(late_cancelled) << "the dialog asked for the ended page was not answered as cancelled";

    // Answered from the new page, on a connection whose half-written operation was undone whole.
    const json rows = sql(app, "plugin:sql|select", "SELECT name FROM sqlite_master WHERE name = 'half_written'");
    EXPECT_EQ(rows["ok"], true) << rows.dump();
    EXPECT_EQ(rows["value"]["rows"], json::array()) << rows.dump();
    EXPECT_EQ(sql(app, "plugin:sql|execute", "CREATE TABLE written_after (x)")["ok"], true);
    EXPECT_FALSE(live_web_processes().contains(first));
    EXPECT_EQ(joined(dialogs_on_screen()), "");
  });
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("[webshell] the web process of window \"main\" crashed; loading the page again"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("[sql] rolled back the transaction left open by the previous page"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("CRITICAL"), std::string::npos) << run.err;
}

TEST(WindowWebProcess, WebProcessEndingAgainSoonAfterTheReloadGivesTheHostsMessageAndNoFurtherReload) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  bool closed_by_its_button = false;
  const WindowRun run = run_window([&](webshell::App& app) {
    ASSERT_TRUE(spin_until([&] { return lock_screen_shown(app); })) << "the first page never showed the lock screen";
    const pid_t first = only_web_process();
    ASSERT_GT(first, 0) << "no web process found below the host";
    ASSERT_EQ(kill(first, SIGKILL), 0);

    // The process of the page loaded again, killed as soon as its page runs scripts.
    pid_t second = -1;
    ASSERT_TRUE(spin_until([&] {
      const auto found = live_web_processes();
      second = found.size() == 1 && !found.contains(first) ? *found.begin() : -1;
      return second > 0;
    })) << "the window started no web process for the page again";
    ASSERT_TRUE(spin_until([&] { return in_page(app, "return typeof window.__webshellPost;") == "function"; }));
    // A confirmation of that page is on screen when it ends.
    ask_from_page(app, "plugin:dialog|confirm", {{"message", "Supprimer la facture ?"}, {"title", "Suppression"}});
    ASSERT_TRUE(spin_until([] { return dialogs_on_screen() == std::vector<std::string>{"Suppression"}; }));
    ASSERT_EQ(kill(second, SIGKILL), 0);

    ASSERT_TRUE(spin_until([&] {
      return joined(native_texts(app)).find("L'affichage s'est de nouveau arrêté") != std::string::npos;
    })) << "the window shows no message of its own";
    const std::string texts = joined(native_texts(app));
    EXPECT_NE(texts.find("Une opération en cours à ce moment-là peut ne pas avoir été enregistrée"), std::string::npos)
        << texts;
    EXPECT_NE(texts.find("Fermez cette fenêtre, puis démarrez l'application à nouveau."), std::string::npos) << texts;
    // Nothing is loaded again: no web process is left; nothing the ended page asked for stays.
    EXPECT_TRUE(spin_until([] { return live_web_processes().empty(); }));
    EXPECT_EQ(joined(dialogs_on_screen()), "");

    // Its button closes the window, which ends the application.
    std::function<GtkWidget*(GtkWidget*)> button = [&](GtkWidget* widget) -> GtkWidget* {
      if (GTK_IS_BUTTON(widget)) return widget;
      GtkWidget* found = nullptr;
      if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child && !found; child = child->next) found = button(GTK_WIDGET(child->data));
        g_list_free(children);
      }
      return found;
    };
    GtkWidget* close = button(static_cast<GtkWidget*>(app.native_window()));
    ASSERT_NE(close, nullptr);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(close)), "Fermer");
    gtk_button_clicked(GTK_BUTTON(close));
    closed_by_its_button = spin_until([&] { return app.native_window() == nullptr; });
  });
  EXPECT_TRUE(closed_by_its_button);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("ended again soon after the page was loaded again, so the window stops reloading it"),
            std::string::npos)
      << run.err;
}

TEST(WindowWebProcess, SingleEndLongAfterAReloadWhoseLoadNeverFinishedLoadsThePageAgain) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  // A loopback port that takes connections and never answers: an image of the page loaded again
  // waits on it, so that the page runs and answers while its load never finishes.
  uint16_t port = 0;
  const int stalled = listen_on_loopback(port, 16);
  ASSERT_GE(stalled, 0);
  const WindowRun run = run_window([&](webshell::App& app) {
    ASSERT_TRUE(spin_until([&] { return lock_screen_shown(app); })) << "the first page never showed the lock screen";
    // For the loads to come (the reload), not for the page already loaded.
    const std::string stall =
        "(() => { const image = new Image(); image.src = 'http://127.0.0.1:" + std::to_string(port) +
        "/logo.png'; const add = () => document.body.appendChild(image); "
        "if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', "
        "add); else add(); })();";
    std::unique_ptr<WebKitUserScript, decltype(&webkit_user_script_unref)> script(
        webkit_user_script_new(stall.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr),
        webkit_user_script_unref);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(page_view(app)), script.get());

    const pid_t first = only_web_process();
    ASSERT_GT(first, 0) << "no web process found below the host";
    ASSERT_EQ(kill(first, SIGKILL), 0);
    ASSERT_TRUE(spin_until([&] { return lock_screen_shown(app) && !live_web_processes().contains(first); }))
        << "the page did not come back with its lock screen";
    ASSERT_TRUE(webkit_web_view_is_loading(page_view(app))) << "the load of the page loaded again finished";

    // Long after the reload, longer than a reloaded page must last, the display ends once more.
    const auto later = std::chrono::steady_clock::now() + std::chrono::seconds(35);
    spin_until([&] { return std::chrono::steady_clock::now() >= later; });
    ASSERT_TRUE(webkit_web_view_is_loading(page_view(app))) << "the load of the page loaded again finished";
    const pid_t second = only_web_process();
    ASSERT_GT(second, 0);
    ASSERT_EQ(kill(second, SIGKILL), 0);

    EXPECT_TRUE(spin_until([&] { return lock_screen_shown(app) && !live_web_processes().contains(second); }))
        << "the window did not load the page again: " << joined(native_texts(app));
  });
  close(stalled);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string reloaded = "crashed; loading the page again";
  const auto once = run.err.find(reloaded);
  ASSERT_NE(once, std::string::npos) << run.err;
  EXPECT_NE(run.err.find(reloaded, once + 1), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("stops reloading it"), std::string::npos) << run.err;
}

TEST(WindowWebProcess, PrintDialogOpenWhenTheWebProcessEndsGoesWithItsPage) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  const WindowRun run = run_window([](webshell::App& app) {
    ASSERT_TRUE(spin_until([&] { return lock_screen_shown(app); })) << "the first page never showed the lock screen";
    // WebKit's print dialog runs a main loop of its own until it is answered: the web process is
    // ended from a source of the main loop once the dialog is up, and a last source answers it
    // should it still be there at the bound.
    struct Ending {
      pid_t web_process = -1;
      bool ended = false;
      bool answered_at_the_bound = false;
    } ending{only_web_process()};
    ASSERT_GT(ending.web_process, 0) << "no web process found below the host";
    const guint end_source = g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
          auto* ending = static_cast<Ending*>(data);
          if (dialogs_on_screen().empty()) return G_SOURCE_CONTINUE;
          ending->ended = kill(ending->web_process, SIGKILL) == 0;
          return G_SOURCE_REMOVE;
        },
        &ending);
    const guint bound_source = g_timeout_add_seconds(
        static_cast<guint>(kStateBound.count()),
        [](gpointer data) -> gboolean {
          GList* windows = gtk_window_list_toplevels();
          for (GList* window = windows; window; window = window->next) {
            if (GTK_IS_DIALOG(window->data) && gtk_widget_get_visible(GTK_WIDGET(window->data))) {
              static_cast<Ending*>(data)->answered_at_the_bound = true;
              gtk_dialog_response(GTK_DIALOG(window->data), GTK_RESPONSE_CANCEL);
            }
          }
          g_list_free(windows);
          return G_SOURCE_REMOVE;
        },
        &ending);
    // Its answer may not come: the end can come first.
    in_page(app, "setTimeout(() => window.print(), 0); return 'asked';");
    const bool back = spin_until(
        [&] { return ending.ended && lock_screen_shown(app) && !live_web_processes().contains(ending.web_process); });
    if (!ending.ended) g_source_remove(end_source);
    if (!ending.answered_at_the_bound) g_source_remove(bound_source);
    ASSERT_TRUE(back) << "the page did not come back after its web process ended under the print dialog";
    EXPECT_FALSE(ending.answered_at_the_bound) << "the print dialog of the ended page stayed over the page";
    EXPECT_EQ(joined(dialogs_on_screen()), "");
  });
  EXPECT_EQ(run.exit_code, 0) << run.err;
}
