// The backup's target is checked when the command arrives and written later, off the SQL worker: a
// folder on the way swapped for a link in between is refused, never followed; the dated name given
// at the end is the folder the backup made, and the tidy of leftovers removes only folders it made.
// The backup root itself may be a link the user made to a folder of the user's own; nothing below
// it is followed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "src/webshell/services/sql_backup.hpp"
#include "src/webshell/services/sql_connection.hpp"
#include "src/webshell/unique_fd.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using nlohmann::json;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Backup, AFolderSwappedForALinkAfterItsCheckIsNotFollowed) {
  testing_support::TempDir dir;
  const fs::path source = dir.path() / "data" / "main.db";
  fs::create_directories(source.parent_path());
  std::unique_ptr<webshell::SqlConnection> db;
  ASSERT_EQ(webshell::SqlConnection::open(source, db), std::nullopt);
  ASSERT_TRUE(db->execute("CREATE TABLE t (v TEXT)", nlohmann::json::array()).ok);

  // The target as the check resolved it, then the backup root swapped for a link elsewhere.
  const fs::path root = fs::canonical(dir.path()) / "sauvegardes";
  const fs::path outside = dir.path() / "ailleurs";
  fs::create_directories(root);
  fs::create_directories(outside);
  const fs::path target = root / "sauvegarde-2026-03-01_10-00-00";
  fs::rename(root, dir.path() / "sauvegardes.avant");
  fs::create_directory_symlink(outside, root);

  const auto refusal = webshell::back_up_into_new_folder({source}, target);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(*refusal, "Impossible de faire la sauvegarde dans « " + target.string() + " » : le chemin « " +
                          root.string() +
                          " » ne mène pas à un dossier : un fichier ou un lien a pris la place d'un dossier.");
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_TRUE(fs::is_empty(dir.path() / "sauvegardes.avant"));
}

// The folder it writes into is held by descriptor and must be the user's own, whatever the check
// of the path found before.
TEST(Backup, AFolderOfAnotherUserIsNotWrittenInto) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a folder to another user";
  testing_support::TempDir dir;
  const fs::path source = dir.path() / "main.db";
  std::unique_ptr<webshell::SqlConnection> db;
  ASSERT_EQ(webshell::SqlConnection::open(source, db), std::nullopt);
  const fs::path theirs = fs::canonical(dir.path()) / "dossier d'un autre";
  fs::create_directories(theirs);
  ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);

  const fs::path target = theirs / "sauvegarde-2026-03-01_10-00-00";
  EXPECT_EQ(webshell::back_up_into_new_folder({source}, target),
            "Impossible de faire la sauvegarde dans « " + target.string() + " » : le dossier « " + theirs.string() +
                " » ne vous appartient pas : l'application n'y écrit pas.");
  EXPECT_TRUE(fs::is_empty(theirs));
}

// The real host, whose every backup waits at the test pipe once its first copy is written.
class PausedBackups : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    pipes_ = new TempDir();
    ASSERT_EQ(mkfifo(pause().c_str(), 0600), 0);
    host_ = new ServedHost({{"VELMORA_BACKUP_PAUSE", pause().string()}});
    ASSERT_EQ(call("plugin:sql|load", {{"db", kDb}})["ok"], true);
    ASSERT_EQ(call("plugin:sql|execute",
                   {{"db", kDb}, {"query", "CREATE TABLE t (v TEXT)"}, {"values", json::array()}})["ok"],
              true);
    fs::create_directories(root());
  }
  static void TearDownTestSuite() {
    delete host_;
    delete pipes_;
  }

  static json call(const std::string& command, const json& args) {
    return json::parse(invoke_over_http(*host_, command, args.dump()));
  }
  static fs::path pause() { return pipes_->path() / "pause"; }
  static fs::path root() { return host_->home() / ".local/share/data.velmora.sauvegarde"; }

  // Backs up into `folder`, running `at_pause` while the backup waits at the pipe; the answer.
  static json back_up(const fs::path& folder, const std::function<void()>& at_pause = {}, json dbs = {kDb}) {
    auto answer = std::async(std::launch::async, [&] {
      return call("plugin:sql|backup", {{"dbs", dbs}, {"path", folder.string()}});
    });
    // A writer's open without waiting succeeds once the backup has opened the pipe to read.
    webshell::UniqueFd writer;
    while (!writer.valid() && answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      writer = webshell::UniqueFd(open(pause().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
      if (!writer.valid()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(writer.valid()) << "the backup ended without pausing";
    if (writer.valid() && at_pause) at_pause();
    writer.close();
    return answer.get();
  }

  static constexpr const char* kDb = "sqlite:gestion_commercial.db";
  static TempDir* pipes_;
  static ServedHost* host_;
};
TempDir* PausedBackups::pipes_ = nullptr;
ServedHost* PausedBackups::host_ = nullptr;

TEST_F(PausedBackups, ItsFolderSwappedForALinkDuringTheCopyIsAFailureAndTheLinkedFolderIsLeftAlone) {
  const fs::path target = root() / "sauvegarde-2026-03-02_10-00-00";
  const fs::path incomplete = root() / webshell::incomplete_backup_name(target);
  const fs::path other = host_->home() / "Autre dossier";
  fs::create_directories(other);
  std::ofstream(other / "mien.txt") << "à moi";

  const json answer = back_up(target, [&] {
    fs::rename(incomplete, host_->home() / "déplacé");
    fs::create_directory_symlink(other, incomplete);
  });
  EXPECT_EQ(answer, (json{{"ok", false},
                          {"value", "Impossible de faire la sauvegarde dans « " + target.string() +
                                        " » : le dossier temporaire « " + incomplete.string() +
                                        " » a été déplacé ou remplacé pendant la sauvegarde : elle n'a pas été "
                                        "enregistrée."}}));
  EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
  EXPECT_EQ(names_in(other), std::vector<std::string>{"mien.txt"});
  EXPECT_EQ(file_bytes(other / "mien.txt"), "à moi");
}

TEST_F(PausedBackups, TheTidyRemovesOnlyTheHiddenFoldersABackupMadeAndFollowsNoLink) {
  // A user's own folder that happens to bear the leftovers' kind of name.
  const fs::path users = root() / ".x.incomplete";
  fs::create_directories(users);
  std::ofstream(users / "note.txt") << "à garder";
  // Copies of a backup's hidden folder as it stands half-way: one left in the backup folder, one
  // elsewhere, reached through a link of the leftovers' kind of name.
  const fs::path leftover = root() / ".sauvegarde-2026-02-01_09-00-00.incomplete";
  const fs::path linked = host_->home() / "Copie ailleurs";
  const fs::path first = root() / "sauvegarde-2026-03-03_10-00-00";
  EXPECT_EQ(back_up(first,
                    [&] {
                      const fs::path half_way = root() / webshell::incomplete_backup_name(first);
                      fs::copy(half_way, leftover, fs::copy_options::recursive);
                      fs::copy(half_way, linked, fs::copy_options::recursive);
                    }),
            (json{{"ok", true}, {"value", nullptr}}));
  fs::create_directory_symlink(linked, root() / ".z.incomplete");
  const auto linked_names = names_in(linked);
  ASSERT_FALSE(linked_names.empty());

  const fs::path second = root() / "sauvegarde-2026-03-03_10-05-00";
  EXPECT_EQ(back_up(second), (json{{"ok", true}, {"value", nullptr}}));
  EXPECT_FALSE(fs::exists(fs::symlink_status(leftover)));
  EXPECT_EQ(file_bytes(users / "note.txt"), "à garder");
  EXPECT_TRUE(fs::is_symlink(root() / ".z.incomplete"));
  EXPECT_EQ(names_in(linked), linked_names);
  // The dated folders hold the copies alone.
  EXPECT_EQ(names_in(first), std::vector<std::string>{"gestion_commercial.db"});
  EXPECT_EQ(names_in(second), std::vector<std::string>{"gestion_commercial.db"});
}

// What the copy `file` holds in the table `table`, its values joined by ",".
std::string values_in_copy(const fs::path& file, const std::string& table) {
  sqlite3* db = nullptr;
  std::string values;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    const std::string query = "SELECT group_concat(v, ',') FROM (SELECT v FROM " + table + " ORDER BY rowid)";
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
      values = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return values;
}

// A backup copies while the statements sent after it are answered, and each copy is of its file as
// it stood at the backup's turn: the second file, copied once the first is written, holds none of
// what was committed meanwhile.
TEST_F(PausedBackups, StatementsGoOnWhileItCopiesAndEachCopyIsOfItsTurn) {
  constexpr const char* kOther = "sqlite:gestion_commercial_consommables.db";
  ASSERT_EQ(call("plugin:sql|load", {{"db", kOther}})["ok"], true);
  const auto run = [](const char* db, const std::string& query, const char* command = "plugin:sql|execute") {
    return call(command, {{"db", db}, {"query", query}, {"values", json::array()}});
  };
  for (const char* db : {kDb, kOther}) {
    ASSERT_EQ(run(db, "CREATE TABLE tour (v TEXT)")["ok"], true);
    ASSERT_EQ(run(db, "INSERT INTO tour (v) VALUES ('avant')")["ok"], true);
  }

  const fs::path target = root() / "sauvegarde-2026-03-04_10-00-00";
  std::future<json> read_meanwhile;
  bool answered_meanwhile = false;
  const json answer =
      back_up(target,
              [&] {
                read_meanwhile =
                    std::async(std::launch::async, [&] { return run(kDb, "SELECT v FROM tour", "plugin:sql|select"); });
                // Bounded only so that a backup that holds the statements fails here rather than hangs.
                answered_meanwhile = read_meanwhile.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
                if (!answered_meanwhile) return;
                for (const char* db : {kDb, kOther})
                  EXPECT_EQ(run(db, "INSERT INTO tour (v) VALUES ('après')")["ok"], true);
              },
              {kDb, kOther});
  EXPECT_TRUE(answered_meanwhile) << "a select waited for the backup's copy";
  EXPECT_EQ(read_meanwhile.get()["value"]["rows"], json::array({json::array({"avant"})}));
  ASSERT_EQ(answer, (json{{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(values_in_copy(target / "gestion_commercial.db", "tour"), "avant");
  EXPECT_EQ(values_in_copy(target / "gestion_commercial_consommables.db", "tour"), "avant");
  EXPECT_EQ(run(kOther, "SELECT v FROM tour", "plugin:sql|select")["value"]["rows"],
            json::parse(R"([["avant"],["après"]])"));
}

// The real host, its backup root made a link by the user: the one way to move the backups, for
// example onto another disk.
class LinkedBackupRoot : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    outside_ = new TempDir();
    host_ = new ServedHost();
    ASSERT_EQ(call("plugin:sql|load", {{"db", kDb}})["ok"], true);
    for (const char* query : {"CREATE TABLE t (v TEXT)", "INSERT INTO t (v) VALUES ('sauvegardée')"}) {
      ASSERT_EQ(call("plugin:sql|execute", {{"db", kDb}, {"query", query}, {"values", json::array()}})["ok"], true);
    }
  }
  static void TearDownTestSuite() {
    delete host_;
    delete outside_;
  }
  void TearDown() override { fs::remove_all(root()); }

  static json call(const std::string& command, const json& args) {
    return json::parse(invoke_over_http(*host_, command, args.dump()));
  }
  // A command on `path` below the configuration folder, as the page sends it.
  static json in_config(const std::string& command, const std::string& path, json args = json::object()) {
    args["path"] = path;
    args["options"]["baseDir"] = "Config";
    return call(command, args);
  }
  static json back_up(const std::string& path) { return in_config("plugin:sql|backup", path, {{"dbs", {kDb}}}); }
  static fs::path root() { return host_->home() / ".local/share/data.velmora.sauvegarde"; }
  // A folder outside the home folder, as another disk would be.
  static fs::path disk(const std::string& name) {
    const fs::path folder = outside_->path() / name;
    fs::create_directories(folder);
    return folder;
  }

  static constexpr const char* kDb = "sqlite:gestion_commercial.db";
  static constexpr const char* kDated = "sauvegarde-2026-03-01_10-00-00";
  static TempDir* outside_;
  static ServedHost* host_;
};
TempDir* LinkedBackupRoot::outside_ = nullptr;
ServedHost* LinkedBackupRoot::host_ = nullptr;

TEST_F(LinkedBackupRoot, TheBackupIsMadeWholeInTheFolderTheRootLinksTo) {
  const fs::path moved = disk("Disque externe/Sauvegardes");
  fs::create_directory_symlink(moved, root());

  EXPECT_EQ(in_config("plugin:fs|exists", "data.velmora.sauvegarde"), (json{{"ok", true}, {"value", true}}));
  EXPECT_EQ(back_up(std::string("data.velmora.sauvegarde/") + kDated), (json{{"ok", true}, {"value", nullptr}}));
  EXPECT_TRUE(fs::is_symlink(root()));
  EXPECT_EQ(names_in(moved), std::vector<std::string>{kDated});
  ASSERT_EQ(names_in(moved / kDated), std::vector<std::string>{"gestion_commercial.db"});
  const json listed = in_config("plugin:fs|read_dir", "data.velmora.sauvegarde");
  ASSERT_EQ(listed["ok"], true) << listed;
  EXPECT_EQ(listed["value"][0]["name"], kDated);

  webshell::SqliteHandle copy;
  ASSERT_EQ(webshell::open_sqlite(moved / kDated / "gestion_commercial.db", SQLITE_OPEN_READONLY, copy), std::nullopt);
  EXPECT_EQ(webshell::check_file(copy.get(), "PRAGMA integrity_check").state, webshell::FileVerdict::State::Whole);
  sqlite3_stmt* raw = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(copy.get(), "SELECT v FROM t", -1, &raw, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(raw), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)), "sauvegardée");
  sqlite3_finalize(raw);
}

TEST_F(LinkedBackupRoot, OnlyTheUsersOwnLinkIsFollowedAndNothingBelowIt) {
  const uid_t other = getuid() == 65534 ? 65533 : 65534;
  const std::string refused = "Chemin refusé : « " + root().string() + " » est un lien vers « ";
  struct Case {
    const char* name;
    // Lays out the root and answers the folder that must stay untouched.
    std::function<fs::path()> lay_out;
    std::string path;  // below the configuration folder
    std::function<std::string(const fs::path& untouched)> expected;
    bool gives_away = false;  // gives a file to another user, which only root may do
  };
  const std::string dated = std::string("data.velmora.sauvegarde/") + kDated;
  const Case cases[] = {
      {"a link inside the linked root, leading out of it",
       [&] {
         const fs::path moved = disk("Sauvegardes");
         const fs::path away = disk("Ailleurs");
         fs::create_directory_symlink(moved, root());
         fs::create_directory_symlink(away, moved / "ailleurs");
         return away;
       },
       std::string("data.velmora.sauvegarde/ailleurs/") + kDated,
       [&](const fs::path&) { return "forbidden path: " + (root() / "ailleurs" / kDated).string(); }},
      {"a folder of another user",
       [&] {
         const fs::path theirs = disk("Dossier d'un autre");
         EXPECT_EQ(chown(theirs.c_str(), other, other), 0);
         fs::create_directory_symlink(theirs, root());
         return theirs;
       },
       dated,
       [&](const fs::path& theirs) {
         return refused + theirs.string() + " », un dossier qui ne vous appartient pas : l'application n'y écrit pas.";
       },
       true},
      {"another user's link",
       [&] {
         const fs::path moved = disk("Vers un lien d'un autre");
         fs::create_directory_symlink(moved, root());
         EXPECT_EQ(lchown(root().c_str(), other, other), 0);
         return moved;
       },
       dated,
       [&](const fs::path&) {
         return "Chemin refusé : le lien « " + root().string() +
                " » ne vous appartient pas : l'application ne le suit pas.";
       },
       true},
      {"a folder that is gone (a disk unplugged)",
       [&] {
         fs::create_directory_symlink(outside_->path() / "Disque débranché/Sauvegardes", root());
         return outside_->path();
       },
       dated,
       [&](const fs::path& disks) {
         return refused + (disks / "Disque débranché/Sauvegardes").string() +
                " », qui n'existe pas : branchez le disque qui le porte, ou refaites le lien.";
       }},
      {"a file",
       [&] {
         const fs::path file = disk("Un fichier") / "sauvegardes.txt";
         std::ofstream(file) << "à moi";
         fs::create_symlink(file, root());
         return file.parent_path();
       },
       dated,
       [&](const fs::path& folder) {
         return refused + (folder / "sauvegardes.txt").string() + " », qui n'est pas un dossier.";
       }},
  };
  for (const auto& c : cases) {
    if (c.gives_away && geteuid() != 0) continue;
    fs::remove_all(root());
    const fs::path untouched = c.lay_out();
    const auto before = names_in(untouched);
    EXPECT_EQ(back_up(c.path), (json{{"ok", false}, {"value", c.expected(untouched)}})) << c.name;
    EXPECT_EQ(names_in(untouched), before) << c.name;
  }
}

// A link that may not be followed refuses every command written through it, even where another
// entry admits where it leads: the configuration folder holds the data folder, the home folder
// holds other users' folders.
TEST_F(LinkedBackupRoot, ALinkThatMayNotBeFollowedRefusesEveryCommandThroughIt) {
  const std::string refused = "Chemin refusé : « " + root().string() + " » est un lien vers « ";
  const fs::path data = host_->data_dir();
  const fs::path theirs = host_->home() / ".local/share/dossier d'un autre";
  struct Case {
    const char* name;
    fs::path target;
    std::string reason;
    bool gives_away = false;
  };
  const Case cases[] = {
      {"a folder in the data folder", data / "sauvegardes",
       " » : le dossier des sauvegardes ne peut pas se trouver dans le dossier des données."},
      {"a folder of another user beside it", theirs,
       " », un dossier qui ne vous appartient pas : l'application n'y écrit pas.", true},
  };
  for (const auto& c : cases) {
    if (c.gives_away && geteuid() != 0) continue;
    fs::remove_all(root());
    fs::create_directories(c.target);
    std::ofstream(c.target / "note.txt") << "à lui";
    if (c.gives_away) ASSERT_EQ(chown(c.target.c_str(), 65534, 65534), 0);
    fs::create_directory_symlink(c.target, root());
    const json refusal = {{"ok", false}, {"value", refused + c.target.string() + c.reason}};

    EXPECT_EQ(in_config("plugin:fs|exists", "data.velmora.sauvegarde"), refusal) << c.name;
    EXPECT_EQ(in_config("plugin:fs|read_text_file", "data.velmora.sauvegarde/note.txt"), refusal) << c.name;
    EXPECT_EQ(in_config("plugin:fs|mkdir", std::string("data.velmora.sauvegarde/") + kDated,
                        {{"options", {{"recursive", true}}}}),
              refusal)
        << c.name;
    EXPECT_EQ(back_up(std::string("data.velmora.sauvegarde/") + kDated), refusal) << c.name;
    EXPECT_EQ(names_in(c.target), std::vector<std::string>{"note.txt"}) << c.name;
    fs::remove_all(c.target);
  }
}

}  // namespace
