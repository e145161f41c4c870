// A folder of the books swapped for a link between a command's check and its act. The data folder
// ($APPDATA) holds `folder()`; `elsewhere()`, beside the data folder, stands for another account's
// folder. check() holds a path as the file commands' check does, against "$APPDATA/**"; swap() then
// moves the folder aside (to `moved()`, when it exists) and puts a link to `elsewhere()` in its place.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "src/webshell/invocation.hpp"
#include "src/webshell/path_scope.hpp"
#include "support/test_support.hpp"

namespace testing_support {

class SwappedFolder {
 public:
  explicit SwappedFolder(const std::string& name);

  const std::filesystem::path& data() const { return data_; }
  std::filesystem::path folder() const { return data_ / name_; }
  std::filesystem::path moved() const { return data_ / "avant"; }
  std::filesystem::path elsewhere() const { return base_ / "ailleurs"; }

  std::variant<webshell::HeldPath, std::string> check(const std::filesystem::path& path) const;
  void swap() const;

 private:
  TempDir dir_;
  std::string name_;
  std::filesystem::path base_;
  std::filesystem::path data_;
  webshell::PathVariables variables_;
  webshell::ScopeLists scopes_;
  webshell::PathAllowance none_;
};

}  // namespace testing_support
