// The real window under the test display when the web process that draws its page is killed: the
// window loads the page again at once, and the new page answers (an invocation, the lock screen,
// the notice that the display was restarted), with the transaction the dead page had left open
// rolled back and the answer of a call the dead page was waiting for dropped harmlessly. When the
// new web process is killed too, before its page lasted, the window shows the host's own message in
// place of the page, loads nothing more, and still closes.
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
#include <vector>

#include "src/webshell/app.hpp"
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

// The host's message dialog open now, if any.
GtkDialog* open_message_dialog() {
  GtkDialog* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* window = windows; window && !found; window = window->next) {
    if (GTK_IS_MESSAGE_DIALOG(window->data) && gtk_widget_get_visible(GTK_WIDGET(window->data))) {
      found = GTK_DIALOG(window->data);
    }
  }
  g_list_free(windows);
  return found;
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

    // And a call that waits for the user: its answer comes once the page that asked is gone.
    const json confirm = {{"cmd", "plugin:dialog|confirm"}, {"args", {{"message", "Supprimer la facture ?"}}}};
    ASSERT_EQ(in_page(app, "window.__webshellPost(" + json(confirm.dump()).dump() + "); return 'asked';"), "asked");
    ASSERT_TRUE(spin_until([] { return open_message_dialog() != nullptr; }));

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

    gtk_dialog_response(open_message_dialog(), GTK_RESPONSE_OK);

    // Answered from the new page, on a connection whose half-written operation was undone whole.
    const json rows = sql(app, "plugin:sql|select", "SELECT name FROM sqlite_master WHERE name = 'half_written'");
    EXPECT_EQ(rows["ok"], true) << rows.dump();
    EXPECT_EQ(rows["value"]["rows"], json::array()) << rows.dump();
    EXPECT_EQ(sql(app, "plugin:sql|execute", "CREATE TABLE written_after (x)")["ok"], true);
    EXPECT_FALSE(live_web_processes().contains(first));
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

    // The process of the page loaded again, killed as soon as it runs scripts.
    pid_t second = -1;
    ASSERT_TRUE(spin_until([&] {
      const auto found = live_web_processes();
      second = found.size() == 1 && !found.contains(first) ? *found.begin() : -1;
      return second > 0;
    })) << "the window started no web process for the page again";
    ASSERT_TRUE(spin_until([&] { return in_page(app, "return 'up';") == "up"; }));
    ASSERT_EQ(kill(second, SIGKILL), 0);

    ASSERT_TRUE(spin_until([&] {
      return joined(native_texts(app)).find("L'affichage s'est de nouveau arrêté") != std::string::npos;
    })) << "the window shows no message of its own";
    const std::string texts = joined(native_texts(app));
    EXPECT_NE(texts.find("Une opération en cours à ce moment-là peut ne pas avoir été enregistrée"), std::string::npos)
        << texts;
    EXPECT_NE(texts.find("Fermez cette fenêtre, puis démarrez l'application à nouveau."), std::string::npos) << texts;
    // Nothing is loaded again: no web process is left.
    EXPECT_TRUE(spin_until([] { return live_web_processes().empty(); }));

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
