// When an end of the web process is a second end, soon after the page was loaded again, and when
// the page loaded again has lasted: whatever load events its load sends, a single end long after
// a reload reloads again, and an end before the reloaded page lasted stops the window.
#include "src/webshell/reload_guard.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using std::chrono::seconds;
using webshell::ReloadGuard;

constexpr auto kSurvival = seconds(30);

// One step of a run: a load event of the view, or an end of its web process with the decision the
// window must take ("reload" or "stop"), at a time in seconds from the start.
struct Step {
  int at;
  const char* what;  // "load" or "end"
  const char* expected = "";
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

TEST(ReloadGuard, DecidesFromTheLastSignOfTheReloadedPageWhateverEventsItsLoadSends) {
  const std::vector<Case> cases = {
      {"a first end reloads", {{0, "load"}, {100, "end", "reload"}}},
      {"an end during the reload, before any of its events, stops", {{100, "end", "reload"}, {101, "end", "stop"}}},
      {"an end soon after the reload finished loading stops",
       {{100, "end", "reload"}, {101, "load"}, {102, "load"}, {120, "end", "stop"}}},
      {"a slow load ending late is counted from its last event",
       {{100, "end", "reload"}, {101, "load"}, {125, "load"}, {150, "load"}, {170, "end", "stop"}}},
      // The reload committed but never sent its end of load: an end minutes later reloads again.
      {"a load whose last event never comes lasts all the same",
       {{100, "end", "reload"}, {101, "load"}, {430, "end", "reload"}, {431, "load"}, {470, "end", "reload"}}},
      {"a reload that sent no event at all lasts once the time has passed",
       {{100, "end", "reload"}, {140, "end", "reload"}}},
      {"a load of its own long after the recovery does not count as a reload",
       {{100, "end", "reload"}, {101, "load"}, {400, "load"}, {410, "end", "reload"}}},
      {"once stopped, every later end stops", {{100, "end", "reload"}, {110, "end", "stop"}, {500, "end", "stop"}}},
  };
  for (const auto& c : cases) {
    ReloadGuard guard(kSurvival);
    const ReloadGuard::Clock::time_point start{};
    std::string decisions, expected;
    for (const auto& step : c.steps) {
      const auto now = start + seconds(step.at);
      if (std::string(step.what) == "load") {
        guard.page_loading(now);
        continue;
      }
      decisions += guard.reload_after_end(now) ? "reload " : "stop ";
      expected += std::string(step.expected) + " ";
    }
    EXPECT_EQ(decisions, expected) << c.name;
  }
}

}  // namespace
