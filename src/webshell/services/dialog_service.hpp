// The "dialog" service: the file and message dialogs of dialogs.hpp, reached by the page.
//   open {options: {title, filters: [{name, extensions}], defaultPath, directory, multiple}}
//        -> the picked path, a list of paths when `multiple`, or null when cancelled
//   save {options: {title, filters, defaultPath}} -> the chosen path or null
//   ask / confirm / message {message, title, kind: "info" | "warning" | "error", okButtonLabel,
//        cancelButtonLabel} -> true when the confirming button was chosen
// The members may also be given at the top level instead of inside `options`.
#pragma once

#include <memory>

#include "src/webshell/service.hpp"

namespace webshell {

std::unique_ptr<Service> make_dialog_service();

}  // namespace webshell
