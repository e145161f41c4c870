#include "src/lib/commands.hpp"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "src/email/email_commands.hpp"
#include "src/lib/logo_data_url.hpp"
#include "src/lib/logo_upload.hpp"
#include "src/lib/pdf/pdf.hpp"
#include "src/webshell/app.hpp"
#include "src/webshell/path_scope.hpp"
#include "src/webshell/runtime.hpp"

namespace velmora {

namespace {

using webshell::json;

// Reads the members of one argument record in order. The first failure is kept and every later
// member is left unread, so the rejection names the first bad key.
class ArgReader {
 public:
  ArgReader(const webshell::Invocation& invocation) : command_(invocation.command), args_(invocation.args) {}

  void text(const char* key, std::string& out) {
    if (const json* value = find(key)) {
      if (value->is_string()) {
        out = value->get<std::string>();
      } else {
        fail(key, "invalid type: " + describe(*value) + ", expected a string");
      }
    }
  }

  // A text that names an address or a server (an account, an SMTP host): refused, as every path and
  // name the host receives, when it holds a control character.
  void address(const char* key, std::string& out) {
    text(key, out);
    if (error_) return;
    if (auto refusal = webshell::control_character_refusal(out, webshell::ReceivedText::Address)) error_ = *refusal;
  }

  void port(const char* key, uint16_t& out) {
    if (const json* value = find(key)) {
      const bool in_range = value->is_number_unsigned() ? value->get<uint64_t>() <= 65535
                                                        : value->is_number_integer() && value->get<int64_t>() >= 0 &&
                                                              value->get<int64_t>() <= 65535;
      if (in_range) {
        out = static_cast<uint16_t>(value->get<int64_t>());
      } else if (value->is_number_integer()) {
        fail(key, "invalid value: integer `" + value->dump() + "`, expected an integer from 0 to 65535");
      } else {
        fail(key, "invalid type: " + describe(*value) + ", expected an integer from 0 to 65535");
      }
    }
  }

  void texts(const char* key, std::vector<std::string>& out) {
    const json* value = find(key);
    if (!value) return;
    if (!value->is_array()) {
      fail(key, "invalid type: " + describe(*value) + ", expected a sequence of strings");
      return;
    }
    std::vector<std::string> items;
    for (const auto& item : *value) {
      if (!item.is_string()) {
        fail(key, "invalid type: " + describe(item) + ", expected a string");
        return;
      }
      items.push_back(item.get<std::string>());
    }
    out = std::move(items);
  }

  // A binary member: {"$bytes": "<base64>"} or a list of byte numbers.
  void bytes(const char* key, std::string& out) {
    if (const json* value = find(key)) {
      if (auto decoded = webshell::bytes_from_json(*value)) {
        out = std::move(*decoded);
      } else {
        fail(key, "invalid type: " + describe(*value) + ", expected bytes");
      }
    }
  }

  // Rejects with the first failure; true when every member was read.
  bool finish(webshell::Responder& responder) {
    if (!error_) return true;
    responder.reject(*error_);
    return false;
  }

 private:
  const json* find(const char* key) {
    if (error_) return nullptr;
    if (webshell::bytes_from_json(args_)) {
      fail(key, "command " + command_ + " expected a value for key " + key + " but the IPC call used a bytes payload");
      return nullptr;
    }
    if (args_.is_object()) {
      if (auto it = args_.find(key); it != args_.end()) return &*it;
    }
    fail(key, "command " + command_ + " missing required key " + key);
    return nullptr;
  }

  void fail(const char* key, const std::string& reason) {
    error_ = "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason;
  }

  static std::string describe(const json& value) {
    switch (value.type()) {
      case json::value_t::null:
        return "null";
      case json::value_t::boolean:
        return "boolean `" + value.dump() + "`";
      case json::value_t::number_integer:
      case json::value_t::number_unsigned:
        return "integer `" + value.dump() + "`";
      case json::value_t::number_float:
        return "floating point `" + value.dump() + "`";
      case json::value_t::string:
        return "string " + value.dump();
      case json::value_t::array:
        return "sequence";
      default:
        return "map";
    }
  }

  const std::string& command_;
  const json& args_;
  std::optional<std::string> error_;
};

using Handler = bool (*)(webshell::Invocation&, webshell::Responder&);

// The credential store is reached on the pool: a slow or locked keyring (its unlock prompt
// included) must never freeze the window.
void on_keyring_pool(std::function<webshell::Answer()> work, webshell::Responder& responder) {
  webshell::answer_from_blocking("Tâche email: ", std::move(work), std::move(responder));
}

bool email_get_config(webshell::Invocation& invocation, webshell::Responder& responder) {
  email::EmailAddressArgs args;
  ArgReader reader(invocation);
  reader.address("email", args.email);
  if (reader.finish(responder))
    on_keyring_pool([args = std::move(args)] { return email::email_get_config(args); }, responder);
  return true;
}

bool email_save_config(webshell::Invocation& invocation, webshell::Responder& responder) {
  email::EmailSaveConfigArgs args;
  ArgReader reader(invocation);
  reader.address("email", args.email);
  reader.address("host", args.host);
  reader.port("port", args.port);
  reader.text("security", args.security);
  if (reader.finish(responder))
    on_keyring_pool([args = std::move(args)] { return email::email_save_config(args); }, responder);
  return true;
}

bool email_has_password(webshell::Invocation& invocation, webshell::Responder& responder) {
  email::EmailAddressArgs args;
  ArgReader reader(invocation);
  reader.address("email", args.email);
  if (reader.finish(responder))
    on_keyring_pool([args = std::move(args)] { return email::email_has_password(args); }, responder);
  return true;
}

bool email_save_password(webshell::Invocation& invocation, webshell::Responder& responder) {
  email::EmailSavePasswordArgs args;
  ArgReader reader(invocation);
  reader.address("email", args.email);
  reader.text("password", args.password);
  if (reader.finish(responder))
    on_keyring_pool([args = std::move(args)] { return email::email_save_password(args); }, responder);
  return true;
}

bool email_delete_password(webshell::Invocation& invocation, webshell::Responder& responder) {
  email::EmailAddressArgs args;
  ArgReader reader(invocation);
  reader.address("email", args.email);
  if (reader.finish(responder))
    on_keyring_pool([args = std::move(args)] { return email::email_delete_password(args); }, responder);
  return true;
}

bool email_keyring_problem(webshell::Invocation&, webshell::Responder& responder) {
  on_keyring_pool([] { return email::email_keyring_problem(); }, responder);
  return true;
}

// The asynchronous commands decode on the main thread (cheap) and hand the responder to their body,
// which answers once its blocking work on the pool has ended.
bool email_setup(webshell::Invocation& invocation, webshell::Responder& responder) {
  email::EmailSetupArgs args;
  ArgReader reader(invocation);
  reader.address("email", args.email);
  reader.text("password", args.password);
  if (reader.finish(responder)) email::email_setup(std::move(args), std::move(responder));
  return true;
}

bool email_send_test(webshell::Invocation& invocation, webshell::Responder& responder) {
  email::EmailSendTestArgs args;
  ArgReader reader(invocation);
  reader.address("email", args.email);
  reader.text("senderName", args.sender_name);
  if (reader.finish(responder)) email::email_send_test(std::move(args), std::move(responder));
  return true;
}

bool email_send_document(webshell::Invocation& invocation, webshell::Responder& responder) {
  email::EmailSendDocumentArgs args;
  ArgReader reader(invocation);
  reader.address("senderEmail", args.sender_email);
  reader.text("senderName", args.sender_name);
  reader.texts("to", args.to);
  reader.texts("cc", args.cc);
  reader.text("subject", args.subject);
  reader.text("body", args.body);
  reader.text("html", args.html);
  reader.text("filename", args.filename);
  if (reader.finish(responder)) email::email_send_document(std::move(args), std::move(responder));
  return true;
}

bool generate_pdf(webshell::Invocation& invocation, webshell::Responder& responder) {
  pdf::GeneratePdfArgs args;
  ArgReader reader(invocation);
  reader.text("html", args.html);
  reader.text("filename", args.filename);
  if (!reader.finish(responder)) return true;
  if (!invocation.app) {
    responder.reject("Command generate_pdf received no application handle");
    return true;
  }
  pdf::generate_pdf(*invocation.app, invocation.page, std::move(args), std::move(responder));
  return true;
}

// Browser mode's PDF: the same conversion, its bytes answered for the browser to download.
bool render_pdf(webshell::Invocation& invocation, webshell::Responder& responder) {
  std::string html;
  ArgReader reader(invocation);
  reader.text("html", html);
  if (reader.finish(responder)) pdf::render_pdf(std::move(html), std::move(responder));
  return true;
}

// A held path handed to the blocking pool, whose work is a copyable function.
std::shared_ptr<webshell::HeldPath> held_for_pool(webshell::HeldPath held) {
  return std::make_shared<webshell::HeldPath>(std::move(held));
}

// Browser mode's logo. The host, never the page, chooses the place (inside the data folder), and
// the page's grants for writing files must admit it; the checks of the content and the write run
// on the pool.
bool save_logo_image(webshell::Invocation& invocation, webshell::Responder& responder) {
  std::string file_name;
  std::string content;
  ArgReader reader(invocation);
  reader.text("fileName", file_name);
  reader.bytes("data", content);
  if (!reader.finish(responder)) return true;
  if (!invocation.app) {
    responder.reject("Command save_logo_image received no application handle");
    return true;
  }
  const auto variables = webshell::resolve_path_variables(invocation.app->context().config.identifier);
  auto target = logo_upload_path(variables.at("$APPDATA"), file_name);
  if (auto* refusal = std::get_if<webshell::Answer>(&target)) {
    responder.answer(std::move(*refusal));
    return true;
  }
  const std::string requested = std::get<std::filesystem::path>(target).string();
  auto permitted = file_grant_access(invocation, {"plugin:fs|write_file"})(requested);
  if (!permitted) {
    responder.reject("forbidden path: " + requested);
    return true;
  }
  webshell::answer_from_blocking(
      "Enregistrement logo: ",
      [file = held_for_pool(std::move(*permitted)), content = std::move(content)] {
        return store_logo_file(std::move(*file), content);
      },
      std::move(responder));
  return true;
}

// The path is checked against the grants on the main thread, and held by its folder; the file is
// read there on the pool, so a slow disk never freezes the window.
bool read_image_as_data_url(webshell::Invocation& invocation, webshell::Responder& responder) {
  std::string path;
  ArgReader reader(invocation);
  reader.text("path", path);
  if (!reader.finish(responder)) return true;
  auto checked = check_logo_path(path, logo_read_access(invocation));
  if (auto* refusal = std::get_if<webshell::Answer>(&checked)) {
    responder.answer(std::move(*refusal));
    return true;
  }
  webshell::answer_from_blocking(
      "Lecture logo: ",
      [file = held_for_pool(std::get<webshell::HeldPath>(std::move(checked)))] { return read_logo_file(*file); },
      std::move(responder));
  return true;
}

struct NativeCommand {
  std::string_view name;
  Handler handler;
};

constexpr std::array<NativeCommand, 13> kNativeCommands = {{
    {"email_get_config", email_get_config},
    {"email_save_config", email_save_config},
    {"email_has_password", email_has_password},
    {"email_save_password", email_save_password},
    {"email_delete_password", email_delete_password},
    {"email_keyring_problem", email_keyring_problem},
    {"email_setup", email_setup},
    {"email_send_test", email_send_test},
    {"email_send_document", email_send_document},
    {"generate_pdf", generate_pdf},
    {"read_image_as_data_url", read_image_as_data_url},
    {"render_pdf", render_pdf},
    {"save_logo_image", save_logo_image},
}};

}  // namespace

std::vector<std::string_view> native_commands() {
  std::vector<std::string_view> names;
  for (const auto& command : kNativeCommands) names.push_back(command.name);
  return names;
}

bool invoke_dispatch(webshell::Invocation& invocation, webshell::Responder& responder) {
  // Exact match: byte for byte, case-sensitive, no trimming.
  for (const auto& command : kNativeCommands) {
    if (command.name == invocation.command) return command.handler(invocation, responder);
  }
  return false;
}

}  // namespace velmora
