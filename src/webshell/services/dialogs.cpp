/*
 * Shows the file and message dialogs a page asks for, or answers them from a script file named in
 * the environment. A request goes to the main thread, is cancelled if its page no longer owns the
 * host, then is answered by the script or, given a display, by a GTK dialog. Showing one does not
 * block: its response handler takes the callback out of a heap-held state, destroys the dialog and
 * then calls back. Picked paths enter the application's path allowance before the caller hears of
 * them. Each dialog carries its page's number, by which those of other pages are found and closed.
 */
#include "src/webshell/services/dialogs.hpp"

#include <glib.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "src/webshell/app.hpp"
#include "src/webshell/callback_guard.hpp"
#include "src/webshell/gobject_ptr.hpp"
#include "src/webshell/path_scope.hpp"
#include "src/webshell/runtime.hpp"

namespace webshell::dialogs {

namespace fs = std::filesystem;

namespace {

constexpr const char* kScriptVariable = "VELMORA_DIALOG_SCRIPT";
// The object data of a GTK dialog that names the page load it was asked for.
constexpr const char* kPageKey = "webshell-dialog-page";

using PathsDone = std::function<void(std::vector<fs::path>)>;

// Runs the task at once when already on the main thread, so a scripted or cancelled answer can
// reach the callback before the public function has returned. From another thread the task is
// queued and the caller goes on.
void on_main(std::function<void()> task) {
  if (on_main_thread()) {
    task();
  } else {
    post_to_main(std::move(task));
  }
}

std::optional<std::string> script_file() {
  const char* value = std::getenv(kScriptVariable);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

void log_request(const std::string& script, const json& request) {
  std::ofstream log(script + ".log", std::ios::app);
  // Invalid UTF-8 in a title or message is replaced rather than making `dump` throw, and the
  // indent of -1 keeps a request on one line.
  log << request.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
}

// Takes the first scripted answer out of the script file; null when there is none for `kind`.
json take_scripted_answer(const std::string& script, const std::string& kind) {
  std::ifstream in(script, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, unparsable text gives a discarded value, which is no array. A missing or
  // empty script file therefore ends in the same cancelled answer as an empty list.
  json answers = json::parse(text.str(), nullptr, false);
  if (!answers.is_array() || answers.empty()) {
    std::cerr << "[dialog] no scripted answer left for the " << kind << " dialog; cancelled" << std::endl;
    return nullptr;
  }
  json first = answers.front();
  // The entry leaves the file before its kind is checked, so a mismatched one is spent too. With
  // an open and a save entry in the file, a confirm dialog is cancelled and uses up the open
  // entry; the next dialog meets the save entry.
  answers.erase(answers.begin());
  const std::string rest = answers.dump();
  GError* error = nullptr;
  if (!g_file_set_contents(script.c_str(), rest.data(), static_cast<gssize>(rest.size()), &error)) {
    std::cerr << "[dialog] cannot update the dialog script: " << take_error_message(error) << std::endl;
  }
  if (!first.is_object() || first.value("dialog", "") != kind) {
    std::cerr << "[dialog] the next scripted answer is not for a " << kind << " dialog; cancelled" << std::endl;
    return nullptr;
  }
  return first.value("answer", json());
}

json describe(const FileDialogOptions& options, const std::string& kind) {
  json filters = json::array();
  for (const auto& filter : options.filters)
    filters.push_back({{"name", filter.name}, {"extensions", filter.extensions}});
  return {{"dialog", kind},     {"title", options.title},         {"defaultPath", options.default_path},
          {"filters", filters}, {"directory", options.directory}, {"multiple", options.multiple}};
}

// These words go into the log and are also what a scripted entry must name to be matched, so
// changing one breaks the scripts that use it.
const char* kind_name(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::YesNo:
      return "ask";
    case MessageButtons::OkCancel:
      return "confirm";
    case MessageButtons::Ok:
      break;
  }
  return "message";
}

const char* message_kind_name(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning:
      return "warning";
    case MessageKind::Error:
      return "error";
    case MessageKind::Info:
      break;
  }
  return "info";
}

bool display_available(const char* what) {
  if (gdk_display_get_default()) return true;
  std::cerr << "[dialog] no display: the " << what << " dialog cannot be shown; cancelled" << std::endl;
  return false;
}

GtkWindow* parent_window(App& app) { return app.native_window() ? GTK_WINDOW(app.native_window()) : nullptr; }

// Whether the page that asked for a dialog still owns the host; the dialog of one that is gone is
// not shown.
bool page_still_current(App& app, uint64_t page, const std::string& kind) {
  if (app.router().current_page() == page) return true;
  std::cerr << "[dialog] the page that asked for the " << kind << " dialog is gone; not shown" << std::endl;
  return false;
}

// Shows a dialog on behalf of `page`, so that close_superseded finds it.
void show_for_page(GtkWidget* dialog, uint64_t page) {
  g_object_set_data_full(G_OBJECT(dialog), kPageKey, new uint64_t(page),
                         [](gpointer data) { delete static_cast<uint64_t*>(data); });
  gtk_widget_show(dialog);
}

// Lives on the heap and belongs to the signal connection, whose destroy notify deletes it when the
// dialog goes; a handler must not delete it itself.
struct FileDialogState {
  PathsDone done;
  bool save = false;
};

// Adds the first extension of the chosen filter to a saved name that has none, as users expect
// from a save dialog that offers one file type.
fs::path with_filter_extension(GtkFileChooser* chooser, fs::path path) {
  // With a filter whose first extension is "pdf", "facture" becomes "facture.pdf" while
  // "facture.txt" is kept. Without a filter, or with one that lists no extensions, the name stays
  // as typed.
  if (path.has_extension()) return path;
  GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
  const char* extension = filter ? static_cast<const char*>(g_object_get_data(G_OBJECT(filter), "extension")) : nullptr;
  if (extension && *extension) path += std::string(".") + extension;
  return path;
}

void on_file_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* state = static_cast<FileDialogState*>(data);
  // The callback is moved out first because destroying the dialog frees `state`; reaching for it
  // afterwards would touch freed memory.
  PathsDone done = std::move(state->done);
  std::vector<fs::path> picked;
  guarded("a file dialog answer", [&] {
    // The cancel button and a closed window give other responses and leave `picked` empty, which
    // is how cancellation travels from here on.
    if (response == GTK_RESPONSE_ACCEPT) {
      GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
      for (GSList* name = names; name; name = name->next) picked.emplace_back(static_cast<const char*>(name->data));
      g_slist_free_full(names, g_free);
      if (state->save && picked.size() == 1) picked[0] = with_filter_extension(GTK_FILE_CHOOSER(dialog), picked[0]);
    }
  });
  gtk_widget_destroy(GTK_WIDGET(dialog));  // releases `state` through the handler's destroy notify
  if (done) guarded("a file dialog answer", [&] { done(std::move(picked)); });
}

void show_file_chooser(App& app, uint64_t page, bool save, const FileDialogOptions& options, PathsDone done) {
  const GtkFileChooserAction action = save                ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* accept = save ? "_Enregistrer" : options.directory ? "_Choisir" : "_Ouvrir";
  GtkWidget* dialog = gtk_file_chooser_dialog_new(options.title.c_str(), parent_window(app), action, "_Annuler",
                                                  GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, !save && options.multiple);
  for (const auto& wanted : options.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, wanted.name.c_str());
    for (const auto& extension : wanted.extensions) {
      // GTK patterns count letter case; offer both spellings of the extension.
      std::string lower = extension, upper = extension;
      for (auto& c : lower) c = static_cast<char>(g_ascii_tolower(c));
      for (auto& c : upper) c = static_cast<char>(g_ascii_toupper(c));
      gtk_file_filter_add_pattern(filter, ("*." + lower).c_str());
      gtk_file_filter_add_pattern(filter, ("*." + upper).c_str());
    }
    if (!wanted.extensions.empty()) {
      // The filter's first extension is kept with it for with_filter_extension to read once a name
      // is accepted; the copy is freed with the filter.
      g_object_set_data_full(G_OBJECT(filter), "extension", g_strdup(wanted.extensions.front().c_str()), g_free);
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
  const fs::path proposed = options.default_path;
  std::error_code error;
  // For a save dialog, "/home/u/facture.pdf" starts in /home/u with "facture.pdf" as the name; if
  // /home/u does not exist, only the name is proposed. An existing folder just sets where to
  // start. A relative value such as "facture.pdf" is a proposed name, which an open dialog
  // ignores. Passing `error` keeps is_directory from throwing when a path cannot be examined.
  if (proposed.is_absolute()) {
    if (fs::is_directory(proposed, error)) {
      gtk_file_chooser_set_current_folder(chooser, proposed.c_str());
    } else {
      if (fs::is_directory(proposed.parent_path(), error)) {
        gtk_file_chooser_set_current_folder(chooser, proposed.parent_path().c_str());
      }
      if (save) gtk_file_chooser_set_current_name(chooser, proposed.filename().c_str());
    }
  } else if (save && !options.default_path.empty()) {
    gtk_file_chooser_set_current_name(chooser, options.default_path.c_str());
  }
  auto* state = new FileDialogState{std::move(done), save};
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(on_file_response), state,
      [](gpointer data, GClosure*) { delete static_cast<FileDialogState*>(data); }, static_cast<GConnectFlags>(0));
  show_for_page(dialog, page);
}

// Runs a file dialog (or its scripted stand-in) on the main thread; `done` gets the picked paths,
// empty when cancelled.
void run_file_dialog(App& app, uint64_t page, bool save, FileDialogOptions options, PathsDone done) {
  const std::string kind = save ? "save" : "open";
  // Checked before the script, so that an ended page neither logs a request nor uses up an answer
  // meant for the page that followed.
  if (!page_still_current(app, page, kind)) {
    done({});
    return;
  }
  if (auto script = script_file()) {
    log_request(*script, describe(options, kind));
    const json answer = take_scripted_answer(*script, kind);
    std::vector<fs::path> picked;
    auto take = [&](const json& item) {
      // Only absolute paths count; null, a relative path or another type adds nothing. The answer
      // ["/a", "b"] gives just /a, and "b" alone reads as cancelled.
      if (item.is_string() && fs::path(item.get<std::string>()).is_absolute())
        picked.emplace_back(item.get<std::string>());
    };
    if (answer.is_array()) {
      for (const auto& item : answer) take(item);
    } else {
      take(answer);
    }
    done(std::move(picked));
    return;
  }
  if (!display_available(kind.c_str())) {
    done({});
    return;
  }
  show_file_chooser(app, page, save, options, std::move(done));
}

// Adds picked paths to the application's allowance: saved and opened files alone, picked folders
// with their content.
void allow_picked(App& app, const std::vector<fs::path>& picked, bool folders) {
  for (const auto& path : picked) {
    const auto resolved = resolve_requested_path(path);
    if (!resolved) continue;
    if (folders) {
      app.path_allowance().allow_directory(*resolved);
    } else {
      app.path_allowance().allow_file(*resolved);
    }
  }
}

// Owned by the signal connection in the same way as FileDialogState.
struct MessageState {
  std::function<void(bool)> done;
};

// Takes the callback out before destroying the dialog, since that frees `state`. Only the OK and
// Yes responses count as true; the delete-event response sent by close_dialogs gives false.
void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* state = static_cast<MessageState*>(data);
  auto done = std::move(state->done);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (done)
    guarded("a message dialog answer", [&] { done(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES); });
}

void show_message_box(App& app, uint64_t page, const MessageOptions& options, std::function<void(bool)> done) {
  // A warning or error kind decides the icon by itself. For Info the buttons decide: a
  // single-button message gets the information icon, a confirmation or a question gets the
  // question icon.
  const GtkMessageType type = options.kind == MessageKind::Warning    ? GTK_MESSAGE_WARNING
                              : options.kind == MessageKind::Error    ? GTK_MESSAGE_ERROR
                              : options.buttons == MessageButtons::Ok ? GTK_MESSAGE_INFO
                                                                      : GTK_MESSAGE_QUESTION;
  // The text goes through "%s" because this parameter is a printf format: a percent sign in the
  // message would otherwise be read as a conversion.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent_window(app), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
      GTK_BUTTONS_NONE, "%s", options.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), options.title.c_str());
  switch (options.buttons) {
    case MessageButtons::Ok:
      gtk_dialog_add_button(GTK_DIALOG(dialog), options.ok_label.value_or("OK").c_str(), GTK_RESPONSE_OK);
      break;
    case MessageButtons::OkCancel:
      gtk_dialog_add_button(GTK_DIALOG(dialog), options.cancel_label.value_or("Annuler").c_str(), GTK_RESPONSE_CANCEL);
      gtk_dialog_add_button(GTK_DIALOG(dialog), options.ok_label.value_or("OK").c_str(), GTK_RESPONSE_OK);
      break;
    case MessageButtons::YesNo:
      gtk_dialog_add_button(GTK_DIALOG(dialog), options.cancel_label.value_or("Non").c_str(), GTK_RESPONSE_NO);
      gtk_dialog_add_button(GTK_DIALOG(dialog), options.ok_label.value_or("Oui").c_str(), GTK_RESPONSE_YES);
      break;
  }
  auto* state = new MessageState{std::move(done)};
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(on_message_response), state,
      [](gpointer data, GClosure*) { delete static_cast<MessageState*>(data); }, static_cast<GConnectFlags>(0));
  show_for_page(dialog, page);
}

// Answers as cancelled every dialog on screen that `which` names; its response handler (ours, or the
// loop that runs it) then closes it.
void close_dialogs(const std::function<bool(GtkWidget*)>& which) {
  // Answering a dialog destroys it, which may drop the list's last hold on others: each is held.
  GList* windows = gtk_window_list_toplevels();
  for (GList* window = windows; window; window = window->next) g_object_ref(window->data);
  for (GList* window = windows; window; window = window->next) {
    auto* widget = GTK_WIDGET(window->data);
    if (GTK_IS_DIALOG(widget) && gtk_widget_get_visible(widget) && which(widget)) {
      // The response handler runs inside this call, so callbacks may fire while the loop is still
      // under way. The list is a snapshot: a dialog opened by such a callback is not in it.
      gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_DELETE_EVENT);
    }
  }
  g_list_free_full(windows, g_object_unref);
}

}  // namespace

bool scripted() { return script_file().has_value(); }

void save_file(App& app, uint64_t page, FileDialogOptions options, SavePathCallback done) {
  // Options and callback move into the task because the caller's arguments may be gone when a
  // queued task runs, and `mutable` lets the task move them on. `app` is held by reference and
  // must outlive the dialog.
  on_main([&app, page, options = std::move(options), done = std::move(done)]() mutable {
    run_file_dialog(app, page, true, std::move(options), [&app, done = std::move(done)](std::vector<fs::path> picked) {
      // A scripted save entry may hold a list; anything but exactly one absolute path counts as
      // cancelled.
      if (picked.size() != 1) {
        done(std::nullopt);
        return;
      }
      // The allowance comes before the callback, so a write sent as soon as the page has the path
      // is already admitted.
      allow_picked(app, picked, false);
      done(picked.front());
    });
  });
}

void open_files(App& app, uint64_t page, FileDialogOptions options, OpenPathsCallback done) {
  on_main([&app, page, options = std::move(options), done = std::move(done)]() mutable {
    const bool folders = options.directory;
    const bool multiple = options.multiple;
    run_file_dialog(app, page, false, std::move(options),
                    [&app, folders, multiple, done = std::move(done)](std::vector<fs::path> picked) {
                      if (picked.empty()) {
                        done(std::nullopt);
                        return;
                      }
                      // Trims a scripted ["/a", "/b"] to /a before the allowance is touched, so
                      // that no path is admitted without the caller being told of it.
                      if (!multiple) picked.resize(1);
                      allow_picked(app, picked, folders);
                      done(std::move(picked));
                    });
  });
}

void show_message(App& app, uint64_t page, MessageOptions options, std::function<void(bool)> done) {
  on_main([&app, page, options = std::move(options), done = std::move(done)]() mutable {
    const std::string kind = kind_name(options.buttons);
    if (!page_still_current(app, page, kind)) {
      done(false);
      return;
    }
    if (auto script = script_file()) {
      log_request(*script, {{"dialog", kind},
                            {"title", options.title},
                            {"message", options.message},
                            {"kind", message_kind_name(options.kind)},
                            {"okLabel", options.ok_label ? json(*options.ok_label) : json()},
                            {"cancelLabel", options.cancel_label ? json(*options.cancel_label) : json()}});
      // Only the JSON value true confirms: "yes", 1, null or a missing entry all give false.
      done(take_scripted_answer(*script, kind) == json(true));
      return;
    }
    if (!display_available(kind.c_str())) {
      done(false);
      return;
    }
    show_message_box(app, page, options, std::move(done));
  });
}

void close_superseded(uint64_t current_page) {
  close_dialogs([current_page](GtkWidget* dialog) {
    // A dialog that was not shown through show_for_page carries no page number and is left open.
    const auto* page = static_cast<const uint64_t*>(g_object_get_data(G_OBJECT(dialog), kPageKey));
    return page && *page != current_page;
  });
}

void close_dialogs_over(void* parent) {
  close_dialogs([parent](GtkWidget* dialog) {
    // The null check matters: a dialog without a parent has a null transient parent and would
    // otherwise match a null `parent`.
    return parent && gtk_window_get_transient_for(GTK_WINDOW(dialog)) == static_cast<GtkWindow*>(parent);
  });
}

}  // namespace webshell::dialogs
