#include "src/webshell/reload_guard.hpp"

namespace webshell {

bool ReloadGuard::reload_after_end(Clock::time_point now) {
  if (stopped_ || (since_ && now - *since_ < survival_)) {
    stopped_ = true;
    return false;
  }
  since_ = now;
  return true;
}

void ReloadGuard::page_loading(Clock::time_point now) {
  if (!since_ || stopped_) return;
  if (now - *since_ < survival_) {
    since_ = now;
  } else {
    // It lasted: a later load (the page's own reload, long after) is no longer part of the recovery.
    since_.reset();
  }
}

}  // namespace webshell
