/*
 * Checks how the shipped settings file is placed in the data folder: copied when none is there,
 * left alone when one is, and reported when the source is missing. Each test gets a fresh root
 * holding the source and picks a data folder below it. An empty optional means success; otherwise
 * it holds the error text.
 */
#include "src/lib/installation_settings.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::file_bytes;

class InstallationSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep parallel runs apart; a leftover folder of the same name is
    // removed first.
    root_ = fs::temp_directory_path() / ("velmora-installation-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    source_ = root_ / "shipped.json";
    write(source_, R"({"defaultPasswords":{}})");
  }
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

  fs::path root_;
  fs::path source_;
};

TEST_F(InstallationSettingsTest, CopiesIntoAMissingDataFolder) {
  const fs::path data = root_ / "share" / "data.velmora";
  EXPECT_EQ(velmora::place_installation_settings(source_, data), std::nullopt);
  EXPECT_EQ(file_bytes(data / "installation.json"), R"({"defaultPasswords":{}})");
  // No partial file may remain beside the finished copy.
  EXPECT_FALSE(fs::exists(data / "installation.json.partial"));
}

TEST_F(InstallationSettingsTest, KeepsAnInstalledCopy) {
  const fs::path data = root_ / "data";
  fs::create_directories(data);
  write(data / "installation.json", "edited");
  EXPECT_EQ(velmora::place_installation_settings(source_, data), std::nullopt);
  EXPECT_EQ(file_bytes(data / "installation.json"), "edited");
}

TEST_F(InstallationSettingsTest, MissingSourceIsReportedAndCreatesNothing) {
  const fs::path data = root_ / "data";
  const auto error = velmora::place_installation_settings(root_ / "absent.json", data);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("absent.json"), std::string::npos);
  // A missing source must not leave an empty data folder behind.
  EXPECT_FALSE(fs::exists(data));
}

}  // namespace
