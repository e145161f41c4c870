// The "process" service: exit {code} ends the application with that exit code, restart ends it and
// then starts the program file again by its path (the file an update put there). Each answers
// before the event loop ends.
#pragma once

#include <memory>

#include "src/webshell/service.hpp"

namespace webshell {

std::unique_ptr<Service> make_process_service();

}  // namespace webshell
