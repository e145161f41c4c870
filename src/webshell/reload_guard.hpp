// Whether loading a page again after its web process ended can help. An end of the web process of
// a page that the window loaded again, before that page lasted, means that reloading does not:
// the window then says so and stops, rather than loop.
//
// The page loaded again has lasted once `survival` has passed without any sign of it loading: the
// clock starts when the reload is asked and starts again at every load event of the view after it
// (started, committed, finished, failed). So a slow load on a busy machine cannot pass for a page
// that lasted, and a load whose last event never comes (or comes in an order not foreseen) cannot
// leave the window taking an end long after for a second one.
#pragma once

#include <chrono>
#include <optional>

namespace webshell {

class ReloadGuard {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ReloadGuard(Clock::duration survival) : survival_(survival) {}

  // The page's web process ended at `now`: true when the window should load the page again, false
  // when this is an end of the page loaded again before it lasted (and every end after it).
  bool reload_after_end(Clock::time_point now);

  // A load event of the view at `now`.
  void page_loading(Clock::time_point now);

 private:
  Clock::duration survival_;
  // The last sign of the page loaded again, while it has not lasted yet.
  std::optional<Clock::time_point> since_;
  bool stopped_ = false;
};

}  // namespace webshell
