// The PDF commands through the real host: the save dialog (scripted) first, the conversion by the
// real browser, then the file write; or the conversion alone, its bytes answered.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "src/lib/pdf/private_folders.hpp"

#include "src/webshell/invocation.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::TempDir;

class PdfCommand : public testing::Test {
 protected:
  // A launcher that records that a browser was started, then runs the real one.
  fs::path make_browser() const {
    const auto path = dir_.path() / "browser";
    std::ofstream(path) << "#!/bin/sh\ntouch '" << started_.string() << "'\nexec /usr/bin/chromium \"$@\"\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  json generate(const json& dialog_answer) {
    std::ofstream(script_) << json::array({{{"dialog", "save"}, {"answer", dialog_answer}}}).dump();
    return json::parse(testing_support::invoke_over_http(
        host_, "generate_pdf", json{{"html", "<p>Facture N° 7 — été</p>"}, {"filename", "facture.pdf"}}.dump()));
  }

  json dialog_log() const {
    std::ifstream in(script_.string() + ".log");
    std::string line;
    std::getline(in, line);
    return json::parse(line);
  }

  TempDir dir_;
  fs::path script_ = dir_.path() / "dialogs.json";
  fs::path started_ = dir_.path() / "browser-started";
  fs::path browser_ = make_browser();
  testing_support::ServedHost host_{{{"VELMORA_DIALOG_SCRIPT", script_.string()}, {"CHROME_PATH", browser_.string()}}};
};

TEST_F(PdfCommand, CancelledDialogAnswersAnnuleAndStartsNoBrowser) {
  EXPECT_EQ(generate(nullptr), (json{{"ok", false}, {"value", "Enregistrement annulé"}}));
  EXPECT_FALSE(fs::exists(started_));
  const auto request = dialog_log();
  EXPECT_EQ(request["title"], "Enregistrer le PDF");
  EXPECT_EQ(request["defaultPath"], "facture.pdf");
  EXPECT_EQ(request["filters"], json::parse(R"([{"name": "PDF", "extensions": ["pdf"]}])"));
}

TEST_F(PdfCommand, ChosenFileIsReplacedByThePdf) {
  const auto target = dir_.path() / "facture.pdf";
  std::ofstream(target) << "ancien contenu";
  EXPECT_EQ(generate(target.string()), (json{{"ok", true}, {"value", nullptr}}));
  EXPECT_TRUE(fs::exists(started_));
  const auto text = testing_support::run_process({"/usr/bin/pdftotext", target.string(), "-"}).out;
  EXPECT_NE(text.find("Facture N° 7 — été"), std::string::npos) << text;
}

TEST_F(PdfCommand, WriteIntoAMissingFolderFailsWithTheSystemText) {
  const auto target = dir_.path() / "absent" / "facture.pdf";
  EXPECT_EQ(generate(target.string()),
            (json{{"ok", false}, {"value", "Ecriture PDF: No such file or directory (os error 2)"}}));
  EXPECT_TRUE(fs::exists(started_));  // the conversion ran; only the write failed
  EXPECT_FALSE(fs::exists(target.parent_path()));
}

// Browser mode's PDF: the same conversion, answered as bytes and written nowhere.
TEST_F(PdfCommand, RenderAnswersThePdfBytesWithoutADialog) {
  const auto answer = json::parse(
      testing_support::invoke_over_http(host_, "render_pdf", json{{"html", "<p>Facture N° 7 — été</p>"}}.dump()));
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  const auto bytes = webshell::bytes_from_json(answer["value"]);
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes->starts_with("%PDF-"));
  const auto pdf = dir_.path() / "rendu.pdf";
  std::ofstream(pdf, std::ios::binary) << *bytes;
  const auto text = testing_support::run_process({"/usr/bin/pdftotext", pdf.string(), "-"}).out;
  EXPECT_NE(text.find("Facture N° 7 — été"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(dir_.path() / "dialogs.json.log"));
}

// The names in the temporary folder that belong to the conversions.
std::vector<std::string> conversion_folders(const fs::path& temp) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(temp)) {
    if (entry.path().filename().string().starts_with("velmora-pdf-")) names.push_back(entry.path().filename());
  }
  return names;
}

// A host killed during a conversion leaves the conversion's folders behind; the next start removes
// them.
TEST(PdfFolders, ThoseOfAKilledRunAreRemovedAtTheNextStart) {
  TempDir dir, temp;
  // A "browser" that never answers, so the conversion is under way when the host is killed.
  const auto browser = dir.path() / "silent-browser";
  const auto browser_pid = dir.path() / "browser.pid";
  std::ofstream(browser) << "#!/bin/sh\necho $$ > '" << browser_pid.string() << "'\nexec sleep 300\n";
  fs::permissions(browser, fs::perms::owner_all);
  const testing_support::Env env = {{"TMPDIR", temp.path().string()}, {"CHROME_PATH", browser.string()}};

  auto first = std::make_unique<testing_support::ServedHost>(env);
  const std::vector<std::string> headers = {"X-Velmora-Token: " + first->token(), "Origin: " + first->base_url()};
  const auto page =
      json::parse(testing_support::http_request("POST", first->base_url() + "/__velmora/session", headers).body);
  const std::string call =
      json{{"cmd", "render_pdf"}, {"args", {{"html", "<p>Facture</p>"}}}, {"page", page["page"]}}.dump();
  std::thread caller([&] {
    testing_support::http_request("POST", first->base_url() + "/__velmora/invoke", headers, call,
                                  std::chrono::seconds(30));
  });
  for (int i = 0; i < 200 && !(conversion_folders(temp.path()).size() == 2 && fs::exists(browser_pid)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(conversion_folders(temp.path()).size(), 2u) << "the conversion did not start";
  kill(first->pid(), SIGKILL);
  caller.join();
  first.reset();
  pid_t browser_group = 0;
  std::ifstream(browser_pid) >> browser_group;
  if (browser_group > 0) kill(-browser_group, SIGKILL);

  // Another process's folder and a folder of a running conversion's name stay.
  fs::create_directory(temp.path() / "autre-dossier");
  const auto running = temp.path() / ("velmora-pdf-document-" + std::to_string(getpid()) + "-abcdef");
  fs::create_directory(running);

  const testing_support::ServedHost second(env);
  for (int i = 0; i < 200 && conversion_folders(temp.path()).size() > 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(conversion_folders(temp.path()), std::vector<std::string>{running.filename()});
  EXPECT_TRUE(fs::exists(temp.path() / "autre-dossier"));
}

// Only this user's folders of a process that is gone are removed: never a link, a file, a name of
// another form or the folder of a running process.
TEST(PdfFolders, OnlyFoldersOfAGoneProcessAreRemoved) {
  TempDir temp, elsewhere;
  std::ofstream(elsewhere.path() / "garder.txt") << "x";
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone);
  const std::vector<std::string> abandoned = {"velmora-pdf-document-" + dead + "-a1b2c3",
                                              "velmora-pdf-profile-" + dead + "-zzzzzz"};
  for (const auto& name : abandoned) {
    fs::create_directories(temp.path() / name / "sub");
    std::ofstream(temp.path() / name / "sub" / "document.html") << "<p>x</p>";
  }
  const std::vector<std::string> kept = {
      "velmora-pdf-document-" + std::to_string(getpid()) + "-a1b2c3",  // a running process
      "velmora-pdf-document-" + dead + "-long-suffix",                 // not a name of ours
      "velmora-pdf-" + dead + "-a1b2c3",
      "velmora-pdf-other-" + dead + "-a1b2c3",
  };
  for (const auto& name : kept) fs::create_directory(temp.path() / name);
  std::ofstream(temp.path() / ("velmora-pdf-profile-" + dead + "-file00")) << "a file";
  fs::create_directory_symlink(elsewhere.path(), temp.path() / ("velmora-pdf-profile-" + dead + "-link00"));

  EXPECT_EQ(velmora::pdf::remove_abandoned_folders(temp.path()), 2);
  for (const auto& name : kept) EXPECT_TRUE(fs::is_directory(temp.path() / name)) << name;
  EXPECT_TRUE(fs::exists(temp.path() / ("velmora-pdf-profile-" + dead + "-file00")));
  EXPECT_TRUE(fs::exists(elsewhere.path() / "garder.txt"));
  EXPECT_EQ(conversion_folders(temp.path()).size(), kept.size() + 2);
}

}  // namespace
