/*
 * Carries work between the main loop and worker threads. spawn_blocking queues a task that a pool
 * thread picks up, and answer_from_blocking builds on it, turning the result or the exception of
 * the work into the responder's answer. post_to_main goes the other way and hands a task to GLib
 * from whichever thread calls it.
 */
#include "src/webshell/runtime.hpp"

#include <glib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/webshell/callback_guard.hpp"

namespace webshell {

namespace {

// A plain variable without a lock, so mark_main_thread() has to run before other threads compare
// against it.
std::thread::id main_thread_id = std::this_thread::get_id();

// A fixed pool of worker threads, created on first use and joined at process exit.
class BlockingPool {
 public:
  BlockingPool() {
    // hardware_concurrency() may answer 0 when the count is unknown: 0 or 2 gives 4 workers, 16
    // gives 16.
    const unsigned count = std::max(4u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { work(); });
  }
  // The flag is set under the mutex so that a worker between testing its condition and falling
  // asleep cannot miss the wake-up. The join waits for running tasks and for those still queued.
  ~BlockingPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto& worker : workers_) worker.join();
  }
  void push(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        // Tests the queue, not stopping_: a worker leaves only once nothing is queued, so tasks
        // pushed before the stop still run.
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      // The lock is released by now, so tasks run in parallel and may push others. An exception
      // that left the thread's function would end the process.
      try {
        task();
      } catch (const std::exception& e) {
        std::cerr << "blocking task failed: " << e.what() << "\n";
      } catch (...) {
        std::cerr << "blocking task failed\n";
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

BlockingPool& pool() {
  static BlockingPool instance;
  return instance;
}

}  // namespace

void mark_main_thread() { main_thread_id = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == main_thread_id; }

void post_to_main(std::function<void()> task) {
  // Always queued on the default context, never run inline: g_main_context_invoke would run the task
  // on the calling worker thread whenever the main loop is not iterating at that moment.
  auto* owned = new std::function<void()>(std::move(task));
  GSource* source = g_idle_source_new();
  // An idle source starts at a lower priority, where busy event sources could keep delaying the
  // task.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  // The source owns the task: the last function deletes it when the source is destroyed, whether
  // or not it ran.
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        guarded("a main-loop task", [data] { (*static_cast<std::function<void()>*>(data))(); });
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, nullptr);  // also wakes the loop
  g_source_unref(source);
}

void spawn_blocking(std::function<void()> task) { pool().push(std::move(task)); }

void answer_from_blocking(std::string failure_prefix, std::function<Answer()> work, Responder responder) {
  static std::atomic<uint64_t> next_task{1};
  const uint64_t task_id = next_task++;
  // std::function needs a copyable closure; through the shared pointer, its copies all hold the
  // same responder.
  auto shared = std::make_shared<Responder>(std::move(responder));
  spawn_blocking([prefix = std::move(failure_prefix), work = std::move(work), shared, task_id] {
    try {
      shared->answer(work());
    } catch (const std::exception& e) {
      shared->reject(prefix + "task " + std::to_string(task_id) + " panicked: " + e.what());
    } catch (...) {
      shared->reject(prefix + "task " + std::to_string(task_id) + " panicked");
    }
  });
}

}  // namespace webshell
