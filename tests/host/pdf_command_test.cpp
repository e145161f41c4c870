// The PDF commands through the real host: the save dialog (scripted) first, the conversion by the
// real browser, then the file write; or the conversion alone, its bytes answered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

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

}  // namespace
