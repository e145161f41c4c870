// The backup's target is checked when the command arrives and written later, on the SQL worker: a
// folder on the way swapped for a link in between is refused, never followed.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "src/webshell/services/sql_backup.hpp"
#include "src/webshell/services/sql_connection.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;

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

}  // namespace
