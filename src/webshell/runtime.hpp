// The way onto the main loop, and the blocking pool that runs long work (PDF, SMTP, updates).
#pragma once

#include <functional>
#include <string>

#include "src/webshell/invocation.hpp"

namespace webshell {

// Runs `task` on the GLib main loop of the main thread. Safe from any thread.
void post_to_main(std::function<void()> task);

// True on the thread that runs the main loop.
bool on_main_thread();

// Marks the calling thread as the main thread (called once by the application at start).
void mark_main_thread();

// Runs `task` on the blocking pool. The task's own answer reaches the page through its Responder.
void spawn_blocking(std::function<void()> task);

// Runs `work` on the blocking pool and answers with what it returns. A task that throws is answered
// `failure_prefix` followed by a description of the failure ("task 3 panicked: …").
void answer_from_blocking(std::string failure_prefix, std::function<Answer()> work, Responder responder);

}  // namespace webshell
