// The C++ dialog API through its scripted stand-in: answers in order, cancellation, the request log,
// the growth of the path allowance, and dialogs of a page that went, which are never shown.
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "manifest/app_context.hpp"
#include "src/webshell/app.hpp"
#include "src/webshell/runtime.hpp"
#include "src/webshell/services/dialogs.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace webshell::dialogs;

// Each test writes its answers with script(), asks for dialogs under a page number, then checks
// three things: what the callbacks got, what log() reads back, and which paths the App now allows.
// A dialog that is shown uses up the next entry of the script, even one of another kind, and
// leaves one JSON line in the log. A dialog of a page that is gone does neither. Members are
// destroyed in reverse order, so the App goes before the directory that holds its script.
class ScriptedDialogs : public testing::Test {
 protected:
  // The test's thread is marked as the main one, and the tests count on it: a dialog asked for
  // from this thread has answered by the time the call returns. The variable names the script
  // before the App is built, while the file itself appears only when a test calls script().
  void SetUp() override {
    webshell::mark_main_thread();
    script_ = dir_.path() / "answers.json";
    setenv("VELMORA_DIALOG_SCRIPT", script_.c_str(), 1);
    app_ = std::make_unique<webshell::App>(manifest::build_app_context(webshell::embedded_assets()),
                                           webshell::RunOptions{.serve = true});
  }
  void TearDown() override { unsetenv("VELMORA_DIALOG_SCRIPT"); }
  // Replaces the whole script. The stream is a temporary, closed at the end of the statement, so
  // the answers are on disk before the next dialog is asked for.
  void script(const json& answers) { std::ofstream(script_) << answers.dump(); }
  uint64_t page() const { return app_->router().current_page(); }
  // A log that does not exist gives an empty list, not a failure, which is how a test sees that no
  // dialog was shown.
  std::vector<json> log() const {
    std::ifstream in(script_.string() + ".log");
    std::vector<json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
  }

  testing_support::TempDir dir_;
  fs::path script_;
  std::unique_ptr<webshell::App> app_;
};

TEST_F(ScriptedDialogs, SaveAnswersInOrderLogsTheRequestAndAllowsThePick) {
  const fs::path chosen = dir_.path() / "Relevé de compte.pdf";
  // Two answers for three requests: a path, then a null that stands for a cancelled dialog. The
  // third request finds nothing left and must be cancelled too.
  script(json::array({{{"dialog", "save"}, {"answer", chosen.string()}}, {{"dialog", "save"}, {"answer", nullptr}}}));
  std::vector<std::optional<fs::path>> answers;
  const FileDialogOptions options{
      .title = "Enregistrer le PDF", .filters = {{"PDF", {"pdf"}}}, .default_path = "facture.pdf"};
  save_file(*app_, page(), options, [&](std::optional<fs::path> path) { answers.push_back(path); });
  save_file(*app_, page(), options, [&](std::optional<fs::path> path) { answers.push_back(path); });
  save_file(*app_, page(), options,
            [&](std::optional<fs::path> path) { answers.push_back(path); });  // script exhausted
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0], chosen);
  EXPECT_EQ(answers[1], std::nullopt);
  EXPECT_EQ(answers[2], std::nullopt);
  // The picked file does not exist yet, and fs::canonical throws on a missing path, so only the
  // directory is resolved and the name is added after it.
  EXPECT_TRUE(app_->path_allowance().allows(fs::canonical(dir_.path()) / chosen.filename()));
  // Picking a file to save opens that one path, not its neighbours in the same directory.
  EXPECT_FALSE(app_->path_allowance().allows(fs::canonical(dir_.path()) / "other.pdf"));

  const auto lines = log();
  // The request that found the script exhausted is logged like the two others.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["dialog"], "save");
  EXPECT_EQ(lines[0]["title"], "Enregistrer le PDF");
  EXPECT_EQ(lines[0]["defaultPath"], "facture.pdf");
  EXPECT_EQ(lines[0]["filters"], json::parse(R"([{"name":"PDF","extensions":["pdf"]}])"));
}

TEST_F(ScriptedDialogs, AnswerOfAnotherKindCancelsAndPickedFolderAllowsItsContent) {
  const fs::path folder = dir_.path() / "exports";
  fs::create_directory(folder);
  script(json::array({{{"dialog", "confirm"}, {"answer", true}},
                      {{"dialog", "open"}, {"answer", folder.string()}},
                      {{"dialog", "confirm"}, {"answer", true}},
                      {{"dialog", "ask"}, {"answer", false}}}));
  // Starts with a path, so that an empty value afterwards proves the callback ran and cleared it.
  std::optional<fs::path> saved = "unset";
  save_file(*app_, page(), {}, [&](std::optional<fs::path> path) { saved = path; });
  EXPECT_EQ(saved, std::nullopt);  // the confirm answer is consumed, the save is cancelled

  std::optional<std::vector<fs::path>> opened;
  open_files(*app_, page(), {.title = "Choisir", .directory = true}, [&](auto paths) { opened = paths; });
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->front(), folder);
  // Picking a folder allows what lies under it, even a file that has yet to be created.
  EXPECT_TRUE(app_->path_allowance().allows(fs::canonical(folder) / "déclaration.xml"));

  std::vector<bool> answers;
  // OkCancel takes the "confirm" entry and YesNo the "ask" entry. The true that comes back shows
  // that the entry matched, since a cancelled message answers false.
  show_message(*app_, page(), {.title = "Confirmation", .message = "Supprimer ?", .buttons = MessageButtons::OkCancel},
               [&](bool yes) { answers.push_back(yes); });
  show_message(*app_, page(), {.message = "Continuer ?", .buttons = MessageButtons::YesNo},
               [&](bool yes) { answers.push_back(yes); });
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
  EXPECT_EQ(log()[2]["message"], "Supprimer ?");
}

TEST_F(ScriptedDialogs, DialogsOfAPageThatWentAreNeverShownAndLeaveTheScriptedAnswers) {
  const fs::path chosen = dir_.path() / "export.xlsx";
  script(json::array({{{"dialog", "confirm"}, {"answer", true}}, {{"dialog", "save"}, {"answer", chosen.string()}}}));
  const uint64_t gone = page();
  // Asked from another thread, so that their showing waits for the main loop; the page goes first.
  std::optional<bool> confirmed;
  // Two levels: the outer one tells whether the callback ran, the inner one whether a path was
  // chosen. Assigning an empty path still fills the outer level, so a cancelled save ends the wait
  // below.
  std::optional<std::optional<fs::path>> saved;
  std::thread([&] {
    show_message(*app_, gone, {.message = "Supprimer ?", .buttons = MessageButtons::OkCancel},
                 [&](bool yes) { confirmed = yes; });
    save_file(*app_, gone, {.default_path = "export.xlsx"}, [&](std::optional<fs::path> path) { saved = path; });
  }).join();
  // The thread has been joined, so both requests are already waiting, and the main loop has not
  // turned since. Changing the page here therefore comes before either could be shown. The loop
  // below then runs until both callbacks have answered; a false in `confirmed` counts as an
  // answer, because only its presence is tested.
  app_->begin_page();
  while (!confirmed || !saved) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(confirmed, false);
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, std::nullopt);
  EXPECT_TRUE(log().empty());
  EXPECT_FALSE(app_->path_allowance().allows(fs::canonical(dir_.path()) / chosen.filename()));

  // The answers are still there for the page that owns the host now.
  show_message(*app_, page(), {.message = "Supprimer ?", .buttons = MessageButtons::OkCancel},
               [&](bool yes) { confirmed = yes; });
  // The value goes from false to true, so the first entry of the script was still unused.
  EXPECT_EQ(confirmed, true);
}

}  // namespace
