// The real window under the test display: it opens, loads the page from the embedded table, and the
// page's first invocation is answered.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/test_support.hpp"

using namespace testing_support;

TEST(WindowSmoke, PageLoadsAndItsFirstInvocationIsAnswered) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  TempDir home;
  // The page asks for the version at start; the window is closed by the time-out once that is seen.
  auto result = run_process({VELMORA_EXECUTABLE},
                            {{"HOME", home.path().string()},
                             {"XDG_DATA_HOME", (home.path() / "share").string()},
                             {"VELMORA_TRACE_INVOKE", "1"},
                             {"VELMORA_EXIT_AFTER_FIRST_ANSWER", "1"}},
                            std::chrono::seconds(60));
  EXPECT_NE(result.err.find("[invoke] plugin:app|version ok"), std::string::npos) << result.err;
  EXPECT_EQ(result.exit_code, 0) << result.err;
}
