// The way onto the main loop, and the blocking pool that runs long work (PDF, SMTP, updates).
#pragma once

#include <functional>

namespace webshell {

// Runs `task` on the GLib main loop of the main thread. Safe from any thread.
void post_to_main(std::function<void()> task);

// True on the thread that runs the main loop.
bool on_main_thread();

// Marks the calling thread as the main thread (called once by the application at start).
void mark_main_thread();

// Runs `task` on the blocking pool. The task's own answer reaches the page through its Responder.
void spawn_blocking(std::function<void()> task);

}  // namespace webshell
