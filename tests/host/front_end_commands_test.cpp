// The page's table of host commands (the keys of `HostCommands` in ui/host/commands.ts) against the
// host: every name must be a native command of the host's table, or a "plugin:" command that the
// grants allow to the window "main" and that a registered service answers.
//
// The keys are read from the TypeScript source when the test runs (CMake passes the source folder as
// VELMORA_SOURCE_DIR): there is no generated copy to keep in step, and a name renamed on either side
// fails here. The services hold no list of their commands, so each name is invoked as the window
// "main" through an App in browser mode holding the application's services, the grants and the
// native table. The argument record gives every member the commands read a wrong type, so each
// command refuses at its own argument decoding and nothing is written, shown or opened (those that
// take no arguments only read the system, ask the closed update port or, for a restart, mark the
// App). A name is known to the
// host when the answer is neither "not allowed by ACL" (no grant) nor "not found" (no service or
// native command answers it).
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "manifest/app_context.hpp"
#include "src/lib/commands.hpp"
#include "src/lib/updater_settings.hpp"
#include "src/webshell/app.hpp"
#include "src/webshell/assets.hpp"
#include "src/webshell/runtime.hpp"
#include "src/webshell/services/app_service.hpp"
#include "src/webshell/services/dialog_service.hpp"
#include "src/webshell/services/fs_service.hpp"
#include "src/webshell/services/opener_service.hpp"
#include "src/webshell/services/os_service.hpp"
#include "src/webshell/services/path_service.hpp"
#include "src/webshell/services/process_service.hpp"
#include "src/webshell/services/sql_service.hpp"
#include "src/webshell/services/updater_service.hpp"
#include "support/test_support.hpp"

namespace {

// The quoted keys of `export interface HostCommands { … }`, in file order. Every line indented by
// exactly two spaces must be a key, a comment or the end of a multi-line entry, so a key written in
// another form fails the test instead of being skipped.
std::vector<std::string> front_end_commands() {
  std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/ui/host/commands.ts");
  EXPECT_TRUE(in.is_open()) << "ui/host/commands.ts not readable";
  const std::regex key(R"re(^  "([^"]+)": )re");
  std::vector<std::string> keys;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!inside) {
      inside = line == "export interface HostCommands {";
      continue;
    }
    if (line == "}") return keys;
    if (!line.starts_with("  ") || line.starts_with("   ")) continue;
    std::smatch match;
    if (std::regex_search(line, match, key)) {
      keys.push_back(match[1]);
    } else if (!line.starts_with("  //") && !line.starts_with("  }")) {
      ADD_FAILURE() << "unreadable line in HostCommands: " << line;
    }
  }
  ADD_FAILURE() << "no complete `export interface HostCommands { … }` in ui/host/commands.ts";
  return keys;
}

class HostCommands : public testing::Test {
 protected:
  void SetUp() override {
    webshell::mark_main_thread();
    app_ = std::make_unique<webshell::App>(manifest::build_app_context(webshell::embedded_assets()),
                                           webshell::RunOptions{.serve = true});
    // The services in the order the application registers them: the shell's own two, those of the
    // start (register_start_services), then those of the setup hook.
    app_->register_service(std::make_unique<webshell::AppService>());
    app_->register_service(webshell::make_path_service());
    app_->register_service(webshell::make_dialog_service());
    app_->register_service(std::make_unique<webshell::SqlService>(
        webshell::SqlOptions{data_.path(), {"gestion_commercial.db", "gestion_commercial_consommables.db"}}));
    app_->register_service(webshell::make_opener_service());
    app_->register_service(webshell::make_fs_service());
    app_->register_service(webshell::make_os_service());
    auto updater = velmora::make_application_updater(app_->context().config);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<webshell::Service>>(updater));
    app_->register_service(std::get<std::unique_ptr<webshell::Service>>(std::move(updater)));
    app_->register_service(webshell::make_process_service());
    app_->router().set_command_handler(velmora::invoke_dispatch);
  }

  // Runs the queued answers (worker threads and the process service post to the main loop) before
  // the App goes away.
  void TearDown() override { settle(0); }

  // Invokes `name` as the window "main" with the wrong-typed record and answers the host's answer.
  webshell::Answer probe(const std::string& name) {
    webshell::Invocation invocation;
    invocation.command = name;
    invocation.args = {{"db", 1},        {"path", 1},        {"fromPath", 1}, {"paths", 1},
                       {"directory", 1}, {"url", 1},         {"code", "x"},   {"options", {{"title", 1}}},
                       {"email", 1},     {"senderEmail", 1}, {"html", 1},     {"rid", "x"}};
    invocation.window_label = "main";
    invocation.webview_label = "main";
    invocation.origin = {webshell::OriginKind::Local, "velmora://localhost/"};
    invocation.page = app_->router().current_page();
    auto answer = std::make_shared<std::optional<webshell::Answer>>();
    ++sent_;
    app_->invoke(std::move(invocation), webshell::Responder([this, answer](webshell::Answer a) {
                   *answer = std::move(a);
                   ++answered_;
                 }));
    settle(sent_);
    return answer->value_or(webshell::Answer::reject("no answer"));
  }

  // Iterates the main loop until `count` invocations are answered and nothing else is queued.
  void settle(int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      if (answered_ >= count) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  testing_support::TempDir data_;
  std::unique_ptr<webshell::App> app_;
  int sent_ = 0;
  int answered_ = 0;
};

// The refusal that shows the host does not know `name`, or std::nullopt.
std::optional<std::string> unknown_name(const std::string& name, const webshell::Answer& answer) {
  if (answer.ok) return std::nullopt;
  const std::string text = answer.value.get<std::string>();
  for (const char* refusal : {" not allowed by ACL", " not found"}) {
    if (text == "Command " + name + refusal) return text;
  }
  return std::nullopt;
}

TEST_F(HostCommands, EveryNameOfThePageIsANativeOrGrantedAndAnsweredCommand) {
  const auto names = front_end_commands();
  ASSERT_FALSE(names.empty());
  size_t native = 0;
  for (const auto& name : names) {
    const auto answer = probe(name);
    EXPECT_EQ(unknown_name(name, answer), std::nullopt) << name;
    // A command that refuses does so at its argument decoding, with the decoder's own text: it
    // stopped before acting.
    // The update check takes no arguments: it asks the closed loopback port the harness sets.
    if (!answer.ok) {
      const std::string text = answer.value.get<std::string>();
      const bool closed_port = name == "plugin:updater|check" && text.starts_with("network error: ");
      EXPECT_TRUE(text.starts_with("invalid args `") || text == "Missing text argument db" || closed_port)
          << name << ": " << text;
    }
    for (const auto command : velmora::native_commands()) native += command == name;
  }
  // Every native command is meant for the page, so the table holds them all.
  EXPECT_EQ(native, velmora::native_commands().size());
}

// The check itself: a name that lost its grant, its service or its native entry is caught.
TEST_F(HostCommands, RenamedNamesAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"generate_pdfs", "Command generate_pdfs not found"},
      {"plugin:fs|write_files", "Command plugin:fs|write_files not allowed by ACL"},
      {"plugin:file|write_file", "Command plugin:file|write_file not allowed by ACL"},
      // Granted, but no service answers it.
      {"plugin:fs|scope-app-index", "Command plugin:fs|scope-app-index not found"},
  };
  for (const auto& [name, refusal] : cases) EXPECT_EQ(unknown_name(name, probe(name)), refusal) << name;
}

}  // namespace
