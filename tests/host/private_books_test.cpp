// The books are their user's alone: the real host, started under the common umask 022, keeps the
// data folder, the backup root and each dated backup 0700 and every file in them 0600, SQLite's own
// files included; the folders and files an earlier start left with wider modes are tightened at the
// next start, through the user's own link of the backup root, never through a link inside them. An
// entry among them that belongs to another account stops the start before anything is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using nlohmann::json;

constexpr const char* kMain = "sqlite:gestion_commercial.db";
constexpr const char* kConsumables = "sqlite:gestion_commercial_consommables.db";
constexpr const char* kDated = "sauvegarde-2026-03-01_10-00-00";

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

uintmax_t size_of(const fs::path& path) {
  std::error_code error;
  const uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

// Every folder and file at or below `folder`, links aside (they are not the books), by path
// relative to its parent, with its mode.
std::map<std::string, mode_t> modes_below(const fs::path& folder) {
  std::map<std::string, mode_t> modes = {{folder.filename().string(), mode_of(folder)}};
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_symlink()) continue;
    modes[fs::relative(entry.path(), folder.parent_path()).string()] = mode_of(entry.path());
  }
  return modes;
}

// What is not private among `modes`: folders not 0700, files not 0600.
std::map<std::string, mode_t> not_private(const fs::path& parent, const std::map<std::string, mode_t>& modes) {
  std::map<std::string, mode_t> wrong;
  for (const auto& [name, mode] : modes) {
    const mode_t expected = fs::is_directory(fs::symlink_status(parent / name)) ? 0700 : 0600;
    if (mode != expected) wrong[name] = mode;
  }
  return wrong;
}

// The host started under umask 022, with installation settings of the usual mode to place.
class PrivateBooks : public testing::Test {
 protected:
  void SetUp() override {
    settings_ = dir_.path() / "installation.json";
    std::ofstream(settings_) << R"({"defaultPasswords":{}})";
    fs::permissions(settings_, fs::perms(0644));
    previous_umask_ = umask(022);
  }
  void TearDown() override {
    host_.reset();
    umask(previous_umask_);
  }

  void start(const std::function<void(const fs::path& home)>& prepare = {}) {
    host_ = std::make_unique<ServedHost>(Env{{"VELMORA_INSTALLATION_SETTINGS", settings_.string()}}, prepare);
  }
  json call(const std::string& command, const json& args) {
    return json::parse(invoke_over_http(*host_, command, args.dump()));
  }
  fs::path config() const { return host_->home() / ".local/share"; }
  fs::path root() const { return config() / "data.velmora.sauvegarde"; }

  TempDir dir_;
  fs::path settings_;
  mode_t previous_umask_ = 0;
  std::unique_ptr<ServedHost> host_;
};

TEST_F(PrivateBooks, EveryFolderAndFileIsTheUsersAloneAfterAStartAndABackup) {
  start();
  const json ok = {{"ok", true}, {"value", nullptr}};
  for (const char* db : {kMain, kConsumables}) {
    ASSERT_EQ(call("plugin:sql|load", {{"db", db}})["ok"], true);
    ASSERT_EQ(call("plugin:sql|execute", {{"db", db}, {"query", "CREATE TABLE t (v TEXT)"}, {"values", json::array()}}),
              (json{{"ok", true}, {"value", {0, 0}}}));
  }
  // The page's backup: its root, the copies, then the marker.
  const json in_config = {{"baseDir", "Config"}, {"recursive", true}};
  EXPECT_EQ(call("plugin:fs|mkdir", {{"path", "data.velmora.sauvegarde"}, {"options", in_config}}), ok);
  EXPECT_EQ(call("plugin:sql|backup", {{"dbs", {kMain, kConsumables}},
                                       {"path", std::string("data.velmora.sauvegarde/") + kDated},
                                       {"options", in_config}}),
            ok);
  EXPECT_EQ(call("plugin:fs|write_text_file", {{"path", ".last_backup.json"},
                                               {"data", R"({"lastBackupAt":"2026-03-01T09:00:00.000Z"})"},
                                               {"options", {{"baseDir", "AppData"}}}}),
            ok);
  // A folder the page makes below the data folder, and a file copied into it.
  EXPECT_EQ(
      call("plugin:fs|mkdir", {{"path", "exports/2026"}, {"options", {{"baseDir", "AppData"}, {"recursive", true}}}}),
      ok);
  EXPECT_EQ(call("plugin:fs|copy_file", {{"fromPath", ".last_backup.json"},
                                         {"toPath", "exports/2026/copie.json"},
                                         {"options", {{"fromPathBaseDir", "AppData"}, {"toPathBaseDir", "AppData"}}}}),
            ok);

  const auto data = modes_below(host_->data_dir());
  for (const char* name : {"data.velmora/gestion_commercial.db", "data.velmora/gestion_commercial.db-wal",
                           "data.velmora/gestion_commercial.db-shm", "data.velmora/gestion_commercial_consommables.db",
                           "data.velmora/gestion_commercial_consommables.db-wal", "data.velmora/installation.json",
                           "data.velmora/.last_backup.json", "data.velmora/exports/2026/copie.json"}) {
    EXPECT_TRUE(data.contains(name)) << name;
  }
  EXPECT_EQ(not_private(config(), data), (std::map<std::string, mode_t>{}));
  const auto backups = modes_below(root());
  EXPECT_EQ(backups.size(), 4u);
  EXPECT_TRUE(
      backups.contains(std::string("data.velmora.sauvegarde/") + kDated + "/gestion_commercial_consommables.db"));
  EXPECT_EQ(not_private(config(), backups), (std::map<std::string, mode_t>{}));
  // The folder above the books that the program made on the way is the user's alone too.
  EXPECT_EQ(mode_of(config()), 0700u);
}

TEST_F(PrivateBooks, AnEarlierStartsFoldersAndFilesAreTightenedAtTheNextStart) {
  const fs::path disk = dir_.path() / "Disque externe";
  const fs::path outside = dir_.path() / "partagé.txt";
  start([&](const fs::path& home) {
    const fs::path data = home / ".local/share/data.velmora";
    fs::create_directories(data / "logo");
    for (const char* name : {"gestion_commercial.db", "installation.json", ".last_backup.json", "logo/logo.png"}) {
      std::ofstream(data / name) << "x";
      fs::permissions(data / name, fs::perms(0644));
    }
    fs::permissions(data, fs::perms(0755));
    fs::permissions(data / "logo", fs::perms(0755));
    // The backup root moved by the user onto another disk, as the README tells.
    fs::create_directories(disk / "Sauvegardes" / kDated);
    std::ofstream(disk / "Sauvegardes" / kDated / "gestion_commercial.db") << "x";
    fs::permissions(disk / "Sauvegardes" / kDated / "gestion_commercial.db", fs::perms(0644));
    fs::create_directory_symlink(disk / "Sauvegardes", home / ".local/share/data.velmora.sauvegarde");
    // A link inside the data folder to a file of the user's elsewhere is not followed.
    std::ofstream(outside) << "à partager";
    fs::permissions(outside, fs::perms(0644));
    fs::create_symlink(outside, data / "lien");
  });
  // Answered once the start's set-up is done.
  ASSERT_EQ(call("plugin:fs|exists", {{"path", ".last_backup.json"}, {"options", {{"baseDir", "AppData"}}}})["ok"],
            true);

  const auto data = modes_below(host_->data_dir());
  EXPECT_EQ(data.size(), 6u);
  EXPECT_EQ(not_private(config(), data), (std::map<std::string, mode_t>{}));
  const auto backups = modes_below(disk / "Sauvegardes");
  EXPECT_EQ(backups.size(), 3u);
  EXPECT_EQ(not_private(disk, backups), (std::map<std::string, mode_t>{}));
  EXPECT_EQ(mode_of(outside), 0644u);
  EXPECT_EQ(mode_of(disk), 0755u);
}

}  // namespace

// Under umask 000 the folders that the program makes on the way to the data folder are the user's
// alone too; a folder of the user's that was there already is left as it was made.
TEST_F(PrivateBooks, TheFoldersMadeOnTheWayAreTheUsersAloneWhateverTheUmask) {
  umask(0);
  start([](const fs::path& home) {
    fs::create_directory(home / ".local");
    fs::permissions(home / ".local", fs::perms(0755));
  });
  ASSERT_EQ(call("plugin:sql|load", {{"db", kMain}})["ok"], true);
  EXPECT_EQ(mode_of(host_->home() / ".local"), 0755u);
  EXPECT_EQ(mode_of(config()), 0700u);
  EXPECT_EQ(not_private(config(), modes_below(host_->data_dir())), (std::map<std::string, mode_t>{}));
}

// An entry of another account among the books, left there by a folder that an earlier start made
// 0777, is never opened: the start stops before a byte is written and says which entry and what to do.
TEST_F(PrivateBooks, AnotherAccountsEntryStopsTheStartBeforeAnythingIsWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another account";
  const uid_t other = 65534;
  const auto theirs = [&](const fs::path& path, mode_t mode) {
    ASSERT_EQ(chown(path.c_str(), other, other), 0);
    fs::permissions(path, fs::perms(mode));
  };
  const auto refusal = [](const char* kind, const fs::path& path) {
    return std::string(kind) + " « " + path.string() +
           " » appartient à un autre compte de cet ordinateur : l'application ne l'ouvre pas et s'arrête avant "
           "d'écrire quoi que ce soit. Déplacez-le ailleurs, ou demandez à l'administrateur de l'ordinateur de le "
           "faire, puis relancez l'application.";
  };
  struct Case {
    const char* what;
    const char* kind;
    std::string entry;  // below .local/share
    std::function<void(const fs::path& share)> lay_out;
  };
  const std::vector<Case> cases = {
      {"a journal beside the user's file", "Le fichier", "data.velmora/gestion_commercial.db-wal",
       [&](const fs::path& share) {
         fs::create_directories(share / "data.velmora");
         fs::permissions(share / "data.velmora", fs::perms(0777));
         std::ofstream(share / "data.velmora/gestion_commercial.db");
         std::ofstream(share / "data.velmora/gestion_commercial.db-wal");
         theirs(share / "data.velmora/gestion_commercial.db-wal", 0666);
       }},
      {"a file of a dated backup", "Le fichier",
       std::string("data.velmora.sauvegarde/") + kDated + "/gestion_commercial.db",
       [&](const fs::path& share) {
         fs::create_directories(share / "data.velmora.sauvegarde" / kDated);
         std::ofstream(share / "data.velmora.sauvegarde" / kDated / "gestion_commercial.db");
         theirs(share / "data.velmora.sauvegarde" / kDated / "gestion_commercial.db", 0666);
       }},
      {"the data folder itself, in a folder others may write to", "Le dossier", "data.velmora",
       [&](const fs::path& share) {
         fs::create_directories(share / "data.velmora");
         fs::permissions(share, fs::perms(0777));
         theirs(share / "data.velmora", 0755);
       }},
  };
  for (const auto& c : cases) {
    start([&](const fs::path& home) { c.lay_out(home / ".local/share"); });
    const fs::path entry = config() / c.entry;
    EXPECT_EQ(call("plugin:sql|load", {{"db", kMain}}), (json{{"ok", false}, {"value", refusal(c.kind, entry)}}))
        << c.what;
    // The check of the files at start does not open them either.
    EXPECT_EQ(call("plugin:sql|check", {{"db", kMain}}),
              (json{{"ok", true}, {"value", {{"damaged", false}, {"detail", "not opened"}}}}))
        << c.what;
    // Nothing written: no database made, no settings placed, the other account's entry as it was.
    EXPECT_EQ(size_of(host_->data_dir() / "gestion_commercial.db"), 0u) << c.what;
    EXPECT_FALSE(fs::exists(host_->data_dir() / "installation.json")) << c.what;
    EXPECT_EQ(size_of(entry), 0u) << c.what;
    EXPECT_EQ(mode_of(entry), c.kind == std::string("Le dossier") ? 0755u : 0666u) << c.what;
    host_.reset();
  }
}
