// File and message dialogs for host code and for the "dialog" service: GTK dialogs, modal over the
// application's window (no parent in browser mode), or a scripted stand-in for automated tests.
//
// Every function may be called from any thread; the dialog runs on the main thread and `done` is
// called there, exactly once. A path picked in a file dialog joins the application's path
// allowance, so the file-system service then admits it for the rest of the run.
//
// A dialog is asked for one page load (`page`, the invocation's): once another page owns the host
// (App::begin_page), a dialog of an earlier page is closed, and one whose showing was still to come
// is never shown nor answered from the script; either is answered as cancelled, to a page that is
// gone. So nothing an ended page asked for stays on screen over the page that followed it.
//
// Scripted stand-in. It is used only when the environment variable VELMORA_DIALOG_SCRIPT names a
// file; it never activates by itself. That file holds a JSON array of answers; each dialog takes
// (and removes from the file) the first one, so a test may append answers while the host runs:
//   {"dialog": "save",    "answer": "/abs/path/file.pdf"}   // or null: cancelled
//   {"dialog": "open",    "answer": "/abs/path"}            // or ["/a", "/b"] or null
//   {"dialog": "confirm", "answer": true}                    // also "ask" and "message"
// A dialog whose first answer is missing or names another kind is cancelled, with one line on
// standard error. Every dialog raised appends one JSON line to the file named by the variable with
// ".log" added: {"dialog", "title", "message", "kind", "okLabel", "cancelLabel", "defaultPath",
// "filters": [{"name", "extensions"}], "directory", "multiple"} (members that apply).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace webshell {

class App;

namespace dialogs {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot: "pdf"
};

struct FileDialogOptions {
  std::string title;
  std::vector<FileFilter> filters;
  // A proposed file name ("facture.pdf"), or an absolute path: a folder to start in, or a file in
  // the folder to start in.
  std::string default_path;
  bool directory = false;  // open: pick folders instead of files
  bool multiple = false;   // open: several entries may be picked
};

using SavePathCallback = std::function<void(std::optional<std::filesystem::path>)>;
using OpenPathsCallback = std::function<void(std::optional<std::vector<std::filesystem::path>>)>;

// True when the scripted stand-in answers every dialog (VELMORA_DIALOG_SCRIPT names a file).
bool scripted();

// The save dialog: the chosen path, or std::nullopt when the user cancelled (or no dialog can be
// shown: no display and no script; a line on standard error says so).
void save_file(App& app, uint64_t page, FileDialogOptions options, SavePathCallback done);

// The open dialog: the picked files or folders (one unless `multiple`), or std::nullopt.
void open_files(App& app, uint64_t page, FileDialogOptions options, OpenPathsCallback done);

enum class MessageKind { Info, Warning, Error };
enum class MessageButtons {
  Ok,        // a message: one button
  OkCancel,  // a confirmation
  YesNo,     // a question
};

struct MessageOptions {
  std::string title;
  std::string message;
  MessageKind kind = MessageKind::Info;
  MessageButtons buttons = MessageButtons::Ok;
  std::optional<std::string> ok_label;      // default "OK" (or "Oui" for a question)
  std::optional<std::string> cancel_label;  // default "Annuler" (or "Non" for a question)
};

// A message box: true when the user chose the first (confirming) button, false otherwise (the other
// button, closing the box, or no dialog could be shown).
void show_message(App& app, uint64_t page, MessageOptions options, std::function<void(bool)> done);

// Closes, as cancelled, every dialog on screen that a page other than `current_page` asked for.
// Main thread only.
void close_superseded(uint64_t current_page);

// Closes, as cancelled, every dialog on screen over `parent` (a GTK window), whoever opened it: the
// ones above, and the web view's own (its print dialog). Main thread only.
void close_dialogs_over(void* parent);

}  // namespace dialogs
}  // namespace webshell
