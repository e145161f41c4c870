/*
 * Works on paths as text: apart from "resolve", which needs the current folder, and the base
 * directories, nothing is looked up, so a path need not exist and symbolic links are not followed.
 * handle picks the command, the helpers above it fetch and check the arguments, and normal shapes
 * most of the path answers. Bad arguments and paths without the wanted part leave handle as
 * exceptions rather than through the responder. attach must run before "resolve_directory",
 * because it fills the base directories.
 */
#include "src/webshell/services/path_service.hpp"

#include <filesystem>

#include "src/webshell/app.hpp"
#include "src/webshell/path_scope.hpp"
#include "src/webshell/services/args.hpp"

namespace webshell {

namespace {

namespace fs = std::filesystem;

// Folds "." and ".." and drops the ending slash that lexically_normal keeps: "/a/b/../c/" becomes
// "/a/c". The size test spares the root "/", and an empty path becomes ".".
std::string normal(const fs::path& path) {
  std::string text = path.lexically_normal().string();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text.empty() ? "." : text;
}

// Refuses a received text that holds a control character.
void refuse_control_characters(const std::optional<std::string>& text, ReceivedText kind) {
  // An absent text passes, so optional arguments can be handed in as they are.
  if (auto refusal = text ? control_character_refusal(*text, kind) : std::nullopt) throw std::runtime_error(*refusal);
}

std::string path_argument(const json& args, const std::string& command, const std::string& name) {
  std::string path = required_string(args, command, name);
  refuse_control_characters(path, ReceivedText::Path);
  return path;
}

fs::path joined(const json& args, const std::string& command) {
  if (!args.contains("paths") || !args["paths"].is_array())
    throw InvalidArgs(command, "paths", "expected a list of texts");
  fs::path out;
  for (const auto& part : args["paths"]) {
    if (!part.is_string()) throw InvalidArgs(command, "paths", "expected a list of texts");
    refuse_control_characters(part.get<std::string>(), ReceivedText::Path);
    // An absolute part replaces everything before it: "/a", "b", "/c" gives "/c".
    out /= part.get<std::string>();
  }
  return out;
}

class PathService : public Service {
 public:
  std::string name() const override { return "path"; }
  void attach(App& app) override { variables_ = resolve_path_variables(app.context().config.identifier); }

  bool handle(const std::string& command, Invocation& invocation, Responder& responder) override {
    const json& args = invocation.args;
    if (command == "join") {
      responder.resolve(normal(joined(args, command)));
    } else if (command == "resolve") {
      // Made absolute before it is normalised, so a leading ".." climbs from the current folder:
      // "../x" in "/home/u" gives "/home/x".
      responder.resolve(normal(fs::absolute(joined(args, command))));
    } else if (command == "normalize") {
      responder.resolve(normal(path_argument(args, command, "path")));
    } else if (command == "dirname") {
      const fs::path path = fs::path(path_argument(args, command, "path")).lexically_normal();
      // A path with an ending slash has an empty file name, so one extra step up is needed:
      // "/a/b/" and "/a/b" both give "/a". A lone name such as "a" has no parent and is refused
      // below.
      const fs::path parent = (path.has_filename() ? path : path.parent_path()).parent_path();
      if (parent.empty()) throw std::runtime_error("path has no parent folder");
      responder.resolve(parent.string());
    } else if (command == "basename") {
      const fs::path path = fs::path(path_argument(args, command, "path")).lexically_normal();
      const auto ext = optional_string(args, command, "ext");
      refuse_control_characters(ext, ReceivedText::Name);
      std::string base = (path.has_filename() ? path : path.parent_path()).filename().string();
      // Reached for the root, which has no last part to name.
      if (base.empty()) throw std::runtime_error("path has no file name");
      // "a.txt" with ext ".txt" gives "a", but a file named just ".txt" keeps its name instead of
      // becoming empty.
      if (ext && base.ends_with(*ext) && base != *ext) {
        base.resize(base.size() - ext->size());
      }
      responder.resolve(base);
    } else if (command == "extname") {
      const fs::path path(path_argument(args, command, "path"));
      // Must come before substr(1), which throws on an empty text. "a.tar.gz" gives "gz";
      // ".profile" counts as a name without an extension and is refused.
      if (!path.has_extension()) throw std::runtime_error("path has no extension");
      responder.resolve(path.extension().string().substr(1));
    } else if (command == "is_absolute") {
      responder.resolve(fs::path(path_argument(args, command, "path")).is_absolute());
    } else if (command == "resolve_directory") {
      const std::string directory = required_string(args, command, "directory");
      const auto path = optional_string(args, command, "path");
      refuse_control_characters(directory, ReceivedText::Name);
      refuse_control_characters(path, ReceivedText::Path);
      auto folder = base_directory(variables_, directory);
      if (!folder) throw InvalidArgs(command, "directory", "unknown base directory " + directory);
      // Without a path the folder itself is answered; an absolute path takes the folder's place,
      // as in "join".
      responder.resolve(normal(path ? *folder / *path : *folder));
    } else {
      return false;
    }
    return true;
  }

 private:
  PathVariables variables_;
};

}  // namespace

std::unique_ptr<Service> make_path_service() { return std::make_unique<PathService>(); }

}  // namespace webshell
