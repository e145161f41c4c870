// The move of the former data folder on real temporary folders, its messages, and the setup hook:
// services registered after it, a refused updater ending the start, the page's first database load
// seeing the moved files.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "manifest/app_config.hpp"
#include "manifest/app_context.hpp"
#include "src/lib/legacy_data_folder.hpp"
#include "src/lib/setup_hook.hpp"
#include "src/webshell/app.hpp"
#include "src/webshell/runtime.hpp"
#include "src/webshell/services/updater_service.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::file_bytes;
using testing_support::TempDir;

// Makes the parent folders first, so a test can name a nested file directly. The stream is a
// temporary that closes at the end of the statement, so the content is on disk before the next
// line runs. An existing file is replaced.
void write(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Within one file system a rename keeps the inode number, while a copy gets a new one; comparing
// the number before and after a move tells the two apart. `stat` follows symbolic links, and a
// failed call leaves the zero from the initialiser.
ino_t inode(const fs::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_ino;
}

// Both folders are siblings under one temporary root, so a plain rename between them is possible.
// The fixture creates neither: each test builds the starting state it needs. The two streams
// gather the messages of every run in a test until the test resets them.
class Migration : public testing::Test {
 protected:
  // Must stay declared before the two paths, whose initialisers read it.
  TempDir root_;
  fs::path data_ = root_.path() / "data.velmora";
  fs::path former_ = root_.path() / "com.lumacraft.desk-app";
  std::ostringstream out_, err_;

  void migrate() { velmora::migrate_legacy_data_folder(data_, out_, err_); }
  // Adds plain quotes without escaping, which matches the messages only while the temporary path
  // holds no character that the quoted form escapes. The escaping has its own test, MigrationText.
  std::string q(const fs::path& path) const { return "\"" + path.string() + "\""; }
  std::string found() const { return "[migration] Ancien dossier trouvé: " + q(former_) + "\n"; }
  std::string removed() const { return "[migration] Ancien dossier supprimé avec succès: " + q(former_) + "\n"; }
};

TEST_F(Migration, NoFormerFolderOrAFileOfThatNameChangesNothing) {
  migrate();
  // A regular file now holds the former folder's name. The streams are not reset between the two
  // runs, so the single check for empty output covers both.
  write(former_, "pas un dossier");
  migrate();
  EXPECT_EQ(out_.str() + err_.str(), "");
  EXPECT_FALSE(fs::exists(data_));
  EXPECT_EQ(file_bytes(former_), "pas un dossier");
}

TEST_F(Migration, BothDatabasesAreRenamedIntoANewDataFolder) {
  write(former_ / "gestion_commercial.db", "main");
  write(former_ / "gestion_commercial_consommables.db", "consumables");
  // Read before the move, because the former path no longer exists afterwards.
  const auto main_inode = inode(former_ / "gestion_commercial.db");
  migrate();
  EXPECT_EQ(out_.str(), found() + removed());
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(file_bytes(data_ / "gestion_commercial.db"), "main");
  EXPECT_EQ(file_bytes(data_ / "gestion_commercial_consommables.db"), "consumables");
  EXPECT_EQ(inode(data_ / "gestion_commercial.db"), main_inode);  // renamed, not copied
  EXPECT_FALSE(fs::exists(former_));

  migrate();  // every later start: nothing to do, nothing said
  // The stream still holds the first run's text, so finding it unchanged shows that the second run
  // added nothing.
  EXPECT_EQ(out_.str(), found() + removed());
}

// After a start whose move failed the page created an empty database in the data folder: the
// former file, the only real copy, is never deleted for it; both stay and the former folder is kept.
TEST_F(Migration, EntryInBothPlacesStaysInBothAndTheFormerFolderIsKept) {
  // Three cases at once: a file present on both sides, a folder present on both sides with
  // different content, and a file whose name is free in the data folder.
  write(former_ / "gestion_commercial.db", "ancienne");
  write(former_ / "sauvegardes" / "a.db", "ancienne");
  write(former_ / "notes.txt", "notes");
  write(data_ / "gestion_commercial.db", "vide");
  write(data_ / "sauvegardes" / "b.db", "actuelle");
  migrate();
  auto kept = [&](const std::string& name) {
    return "[migration] Conservé dans l'ancien dossier: " + q(former_ / name) + ", car " + q(data_ / name) +
           " existe déjà\n";
  };
  // No removal line is expected, since the former folder still holds entries.
  EXPECT_EQ(out_.str(), found());
  // The two messages are searched for separately, so the test does not depend on the order in
  // which the folder's entries are visited.
  EXPECT_NE(err_.str().find(kept("gestion_commercial.db")), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find(kept("sauvegardes")), std::string::npos) << err_.str();
  EXPECT_EQ(file_bytes(former_ / "gestion_commercial.db"), "ancienne");
  EXPECT_EQ(file_bytes(former_ / "sauvegardes" / "a.db"), "ancienne");
  EXPECT_EQ(file_bytes(data_ / "gestion_commercial.db"), "vide");
  // Folders of the same name are not merged: a.db stays behind although data_/sauvegardes has no
  // file of that name, because the conflict is decided on the top-level entry.
  EXPECT_FALSE(fs::exists(data_ / "sauvegardes" / "a.db"));
  EXPECT_EQ(file_bytes(data_ / "notes.txt"), "notes");  // an entry of a free name still moves
  EXPECT_FALSE(fs::exists(former_ / "notes.txt"));

  // The next start finds both copies again and still deletes neither.
  migrate();
  EXPECT_EQ(file_bytes(former_ / "gestion_commercial.db"), "ancienne");
  EXPECT_EQ(file_bytes(data_ / "gestion_commercial.db"), "vide");
}

TEST_F(Migration, EmptyFormerFolderIsRemoved) {
  fs::create_directories(former_);
  migrate();
  EXPECT_EQ(out_.str(), found() + removed());
  EXPECT_EQ(err_.str(), "");
  EXPECT_FALSE(fs::exists(former_));
}

TEST_F(Migration, UnresolvableOrUncreatableDataFolderIsReported) {
  // A text in place of the path stands for a data folder that could not be resolved; it is
  // repeated after the message's colon.
  velmora::migrate_legacy_data_folder(std::string("unknown path"), out_, err_);
  EXPECT_EQ(err_.str(), "[migration] Impossible de résoudre app_data_dir: unknown path\n");

  write(former_ / "gestion_commercial.db", "main");
  write(data_, "un fichier");  // the data folder's name is taken by a file
  // Drops the first call's message so that the checks below see only the second one. out_ needs no
  // reset: it must hold nothing but the second call's line.
  err_.str("");
  migrate();
  EXPECT_EQ(out_.str(), found());
  // Only the start and the end of the message are fixed; the system's own error text and number in
  // between are left open.
  EXPECT_TRUE(err_.str().starts_with("[migration] Impossible de créer " + q(data_) + ": ")) << err_.str();
  EXPECT_TRUE(err_.str().ends_with(")\n") && err_.str().find(" (os error ") != std::string::npos) << err_.str();
  EXPECT_EQ(file_bytes(former_ / "gestion_commercial.db"), "main");
}

// The former folder is a link to a folder on another file system (/dev/shm), so every rename fails
// and entries move by copy. A FIFO cannot be copied, for root too.
TEST_F(Migration, EntryThatCannotBeCopiedStaysWithTheFormerFolderAndMovesAtTheNextStart) {
  TempDir elsewhere_parent;  // only to have a unique name
  const fs::path elsewhere = fs::path("/dev/shm") / elsewhere_parent.path().filename();
  struct stat shm {
  }, tmp{};
  // A rename fails across file systems, which is what forces the copy. When both folders report
  // the same device number the rename would succeed and the test would prove nothing, so it is
  // skipped.
  if (stat("/dev/shm", &shm) != 0 || stat(root_.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev) {
    GTEST_SKIP() << "needs /dev/shm on another file system than the temporary folder";
  }
  fs::create_directories(elsewhere);
  // A failed ASSERT returns from the test at once; the destructor still removes the folder, which
  // lies outside the temporary root.
  struct Cleanup {
    fs::path path;
    ~Cleanup() { fs::remove_all(path); }
  } cleanup{elsewhere};
  fs::create_directory_symlink(elsewhere, former_);
  write(elsewhere / "notes.txt", "notes");
  write(elsewhere / "photos" / "2023" / "logo.png", "png");
  ASSERT_EQ(mkfifo((elsewhere / "photos" / "pipe").c_str(), 0600), 0);

  migrate();
  EXPECT_EQ(out_.str(), found());
  // The whole text is compared: photos is the only entry that fails, and it is named by its path
  // through the link, not by the link's target.
  EXPECT_EQ(err_.str(),
            "[migration] Échec du déplacement de " + q(former_ / "photos") + " vers " + q(data_ / "photos") + "\n");
  EXPECT_EQ(file_bytes(data_ / "notes.txt"), "notes");
  EXPECT_FALSE(fs::exists(elsewhere / "notes.txt"));
  EXPECT_EQ(file_bytes(former_ / "photos" / "2023" / "logo.png"), "png");  // the failed entry stays whole
  EXPECT_FALSE(fs::exists(data_ / "photos"));                              // and no half copy is left
  EXPECT_TRUE(fs::is_symlink(former_));

  // With the pipe gone nothing in photos prevents the copy. Both streams are emptied so that the
  // second run's messages can be compared exactly.
  fs::remove(elsewhere / "photos" / "pipe");
  out_.str("");
  err_.str("");
  migrate();
  EXPECT_EQ(out_.str(), found() + removed());
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(file_bytes(data_ / "photos" / "2023" / "logo.png"), "png");
  // `symlink_status` looks at the link itself. A plain `exists(former_)` follows it and would also
  // answer false for a link left dangling.
  EXPECT_FALSE(fs::exists(fs::symlink_status(former_)));
}

TEST(MigrationText, PathsAreWrittenInQuotedForm) {
  EXPECT_EQ(velmora::quoted_path("/home/é/a\\b \"c\"\n\t\x01"), R"("/home/é/a\\b \"c\"\n\t\u{1}")");
}

TEST(CopyDirRecursive, CopiesTheTreeAndStopsAtTheFirstError) {
  TempDir dir;
  write(dir.path() / "src" / "a.txt", "a");
  write(dir.path() / "src" / "sub" / "b.txt", "b");
  // The result converts to true on an error, so false means that the copy succeeded. Neither dst
  // nor dst/deep exists beforehand: the missing parents are created too.
  EXPECT_FALSE(velmora::copy_dir_recursive(dir.path() / "src", dir.path() / "dst" / "deep"));
  EXPECT_EQ(file_bytes(dir.path() / "dst" / "deep" / "sub" / "b.txt"), "b");
  EXPECT_EQ(file_bytes(dir.path() / "src" / "a.txt"), "a");
  EXPECT_TRUE(velmora::copy_dir_recursive(dir.path() / "missing", dir.path() / "dst2"));
}

TEST(UpdaterSettings, HttpsEndpointsAndAMinisignKeyAreRequired) {
  const auto good = manifest::app_config();
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<webshell::Service>>(webshell::make_updater_service(good)));
  // Each entry replaces the updater settings as a whole and spoils one of the two values while
  // taking the other from the good configuration, so a refusal can be traced to a single cause.
  const std::pair<const char*, json> refused[] = {
      {"plain http",
       {{"endpoints", {"http://mises-a-jour.velmora.tn/latest.json"}},
        {"pubkey", good.plugins.at("updater")["pubkey"]}}},
      {"no endpoint", {{"endpoints", json::array()}, {"pubkey", good.plugins.at("updater")["pubkey"]}}},
      {"not a key", {{"endpoints", good.plugins.at("updater")["endpoints"]}, {"pubkey", "bm90IGEga2V5"}}},
      {"no key", {{"endpoints", good.plugins.at("updater")["endpoints"]}}},
  };
  for (const auto& [what, settings] : refused) {
    auto config = good;
    config.plugins["updater"] = settings;
    auto result = webshell::make_updater_service(config);
    // ASSERT rather than EXPECT, because `std::get` on the next line throws when the result holds
    // a service.
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << what;
    EXPECT_TRUE(std::get<std::string>(result).find("updater") != std::string::npos) << what;
  }
}

class SetupHook : public testing::Test {
 protected:
  void SetUp() override {
    webshell::mark_main_thread();
    // Set before a test builds its application or runs the hook, so that the data folder is
    // resolved inside home_ and not in the real user's home.
    setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
    write(home_.path() / "com.lumacraft.desk-app" / "gestion_commercial.db", "main");
  }
  // The environment belongs to the whole test process; without this, later tests would inherit the
  // path of a temporary folder that is gone.
  void TearDown() override { unsetenv("XDG_DATA_HOME"); }
  // `change` edits the context before the application takes it over by move. The default is an
  // empty function, which tests as false and leaves the configuration as built.
  std::unique_ptr<webshell::App> app(const std::function<void(webshell::AppContext&)>& change = {}) {
    auto context = manifest::build_app_context(webshell::embedded_assets());
    if (change) change(context);
    return std::make_unique<webshell::App>(std::move(context), webshell::RunOptions{.serve = true});
  }
  TempDir home_;
};

TEST_F(SetupHook, MovesTheFormerFolderThenRegistersUpdaterAndProcess) {
  auto application = app();
  // An empty optional means that the start may go on; a refusal is returned as a text.
  EXPECT_EQ(velmora::setup_hook(*application), std::nullopt);
  EXPECT_EQ(file_bytes(home_.path() / "data.velmora" / "gestion_commercial.db"), "main");
  EXPECT_TRUE(application->router().has_service("updater"));
  EXPECT_TRUE(application->router().has_service("process"));
}

TEST_F(SetupHook, RefusedUpdaterEndsTheStartAfterTheMoveWithoutProcess) {
  auto application = app([](webshell::AppContext& context) {
    context.config.plugins["updater"]["endpoints"] = {"http://mises-a-jour.velmora.tn/latest.json"};
  });
  // The configured settings themselves, without the harness's loopback endpoint in their place (the
  // refused service never reaches the network).
  unsetenv("VELMORA_UPDATE_ENDPOINT");
  const auto error = velmora::setup_hook(*application);
  // Put back before the first ASSERT, which could leave the test early and let later tests run
  // without the loopback endpoint.
  setenv("VELMORA_UPDATE_ENDPOINT", testing_support::kClosedUpdateEndpoint, 1);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("updater"), std::string::npos);
  // The moved file together with the absent process service pins the hook's order: move, then
  // updater, then process.
  EXPECT_EQ(file_bytes(home_.path() / "data.velmora" / "gestion_commercial.db"), "main");
  EXPECT_FALSE(application->router().has_service("process"));
}

// The real executable: the page's first database load opens the file that the hook moved.
TEST(SetupHookServed, FirstDatabaseLoadSeesTheMovedFile) {
  // The function fills the home folder before the host starts, because the move happens during the
  // start.
  testing_support::ServedHost host({}, [](const fs::path& home) {
    const auto former = home / ".local/share/com.lumacraft.desk-app";
    fs::create_directories(former);
    sqlite3* db = nullptr;
    // A failed ASSERT leaves only this lambda, not the test. A real SQLite file is needed here,
    // unlike the plain text used above, since the page runs a query on it.
    ASSERT_EQ(sqlite3_open((former / "gestion_commercial.db").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE clients (nom TEXT); INSERT INTO clients VALUES ('Société Ancienne');", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
  });
  const std::vector<std::string> headers = {"X-Velmora-Token: " + host.token(), "Origin: " + host.base_url(),
                                            "Content-Type: application/json"};
  // The session's answer gives the page identifier that each later invoke request carries.
  const auto page =
      json::parse(testing_support::http_request("POST", host.base_url() + "/__velmora/session", headers).body)["page"];
  auto invoke = [&](const std::string& command, json args) {
    json request{{"cmd", command}, {"args", std::move(args)}, {"page", page}};
    return json::parse(
        testing_support::http_request("POST", host.base_url() + "/__velmora/invoke", headers, request.dump()).body);
  };
  const std::string db = "sqlite:gestion_commercial.db";
  EXPECT_EQ(invoke("plugin:sql|load", {{"db", db}})["ok"], true);
  EXPECT_EQ(invoke("plugin:sql|select", {{"db", db}, {"query", "SELECT nom FROM clients"}, {"values", json::array()}}),
            json::parse(R"({"ok": true, "value": {"columns": ["nom"], "rows": [["Société Ancienne"]]}})"));
  // Under .local/share, the XDG default data home, the former folder must be gone: its only entry
  // has moved.
  EXPECT_FALSE(fs::exists(host.home() / ".local/share/com.lumacraft.desk-app"));
}

}  // namespace
