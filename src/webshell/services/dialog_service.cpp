/*
 * Turns the page's "dialog" commands into calls of the dialog functions. Each branch of handle()
 * first reads and checks its arguments, then moves the responder into a shared pointer that the
 * dialog's callback keeps and resolves. A refused argument is thrown, and Router::invoke rejects
 * the call with its text, which needs the responder still in place: reading must stay ahead of the
 * move. A true from handle() therefore means that the dialog was asked for, not that the page has
 * its answer.
 */
#include "src/webshell/services/dialog_service.hpp"

#include "src/webshell/app.hpp"
#include "src/webshell/path_scope.hpp"
#include "src/webshell/services/args.hpp"
#include "src/webshell/services/dialogs.hpp"

namespace webshell {

namespace {

using namespace dialogs;

// Accepts both shapes of arguments: {"options": {"title": "A"}} and {"title": "A"} give the same
// title. An "options" that is not a record is passed over and the outer arguments are read
// instead.
json options_of(const json& args) {
  return args.is_object() && args.contains("options") && args["options"].is_object() ? args["options"] : args;
}

// Absent or null filters give an empty list, while one malformed filter refuses the whole command.
// A filter with an empty extension list is kept.
std::vector<FileFilter> filters_of(const json& options, const std::string& command) {
  std::vector<FileFilter> filters;
  if (!options.contains("filters") || options["filters"].is_null()) return filters;
  if (!options["filters"].is_array()) throw InvalidArgs(command, "filters", "expected a list");
  for (const auto& item : options["filters"]) {
    FileFilter filter;
    // This also throws when the item is not a record, so the lookups below work on a record.
    filter.name = required_string(item, command, "name");
    if (!item.contains("extensions") || !item["extensions"].is_array()) {
      throw InvalidArgs(command, "extensions", "expected a list of texts");
    }
    for (const auto& extension : item["extensions"]) {
      if (!extension.is_string()) throw InvalidArgs(command, "extensions", "expected a list of texts");
      filter.extensions.push_back(extension.get<std::string>());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

FileDialogOptions file_options(const json& args, const std::string& command) {
  const json options = options_of(args);
  FileDialogOptions out;
  out.default_path = optional_string(options, command, "defaultPath").value_or("");
  // Checked before any dialog opens; the refusal's text is what the page receives.
  if (auto refusal = control_character_refusal(out.default_path, ReceivedText::Path))
    throw std::runtime_error(*refusal);
  out.title = optional_string(options, command, "title").value_or("");
  out.filters = filters_of(options, command);
  out.directory = optional_bool(options, command, "directory", false);
  out.multiple = optional_bool(options, command, "multiple", false);
  return out;
}

// An absent kind counts as "info". The comparison is exact, so "Warning" is refused.
MessageKind message_kind(const std::optional<std::string>& kind, const std::string& command) {
  if (!kind || *kind == "info") return MessageKind::Info;
  if (*kind == "warning") return MessageKind::Warning;
  if (*kind == "error") return MessageKind::Error;
  throw InvalidArgs(command, "kind", "expected \"info\", \"warning\" or \"error\"");
}

class DialogService : public Service {
 public:
  std::string name() const override { return "dialog"; }
  void attach(App& app) override { app_ = &app; }

  bool handle(const std::string& command, Invocation& invocation, Responder& responder) override {
    if (command == "save") {
      // The options are read before the responder is taken, so a refusal of them reaches the page.
      const auto options = file_options(invocation.args, command);
      auto shared = std::make_shared<Responder>(std::move(responder));
      // No path resolves to null, which the page can tell from any chosen path, since that is a
      // text.
      save_file(*app_, invocation.page, options, [shared](std::optional<std::filesystem::path> path) {
        shared->resolve(path ? json(path->string()) : json());
      });
    } else if (command == "open") {
      const auto options = file_options(invocation.args, command);
      auto shared = std::make_shared<Responder>(std::move(responder));
      open_files(*app_, invocation.page, options, [shared, multiple = options.multiple](auto paths) {
        if (!paths) return shared->resolve(nullptr);
        // The shape follows the request, not the number of files: one file chosen with `multiple`
        // is still a list of one. front() relies on a present list holding at least one path.
        if (!multiple) return shared->resolve(paths->front().string());
        json list = json::array();
        for (const auto& path : *paths) list.push_back(path.string());
        shared->resolve(std::move(list));
      });
    } else if (command == "ask" || command == "confirm" || command == "message") {
      const json options = options_of(invocation.args);
      MessageOptions message;
      message.message = required_string(options, command, "message");
      // Only an absent or null title falls back to the product name; an empty text is kept as
      // given.
      message.title = optional_string(options, command, "title").value_or(app_->context().config.product_name);
      message.kind = message_kind(optional_string(options, command, "kind"), command);
      // The command's name alone chooses the buttons; the labels below are passed on as optional
      // texts.
      message.buttons = command == "ask"       ? MessageButtons::YesNo
                        : command == "confirm" ? MessageButtons::OkCancel
                                               : MessageButtons::Ok;
      message.ok_label = optional_string(options, command, "okButtonLabel");
      message.cancel_label = optional_string(options, command, "cancelButtonLabel");
      auto shared = std::make_shared<Responder>(std::move(responder));
      // All three commands resolve to a boolean, "message" with its single button included.
      show_message(*app_, invocation.page, std::move(message), [shared](bool yes) { shared->resolve(yes); });
    } else {
      return false;
    }
    return true;
  }

 private:
  App* app_ = nullptr;
};

}  // namespace

std::unique_ptr<Service> make_dialog_service() { return std::make_unique<DialogService>(); }

}  // namespace webshell
