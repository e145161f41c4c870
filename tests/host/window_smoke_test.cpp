// The real window under the test display: it opens, loads the page from the embedded table, and the
// page's first invocation (the start-up opening the main database) is answered, with every GLib
// critical fatal and no false start-up warning.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/test_support.hpp"

using namespace testing_support;

TEST(WindowSmoke, PageLoadsAndItsFirstInvocationIsAnswered) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  TempDir home;
  // The page opens the main database first; the window closes once that first answer is sent.
  auto result = run_process({VELMORA_EXECUTABLE},
                            {{"HOME", home.path().string()},
                             {"XDG_DATA_HOME", (home.path() / "share").string()},
                             {"VELMORA_TRACE_INVOKE", "1"},
                             {"VELMORA_EXIT_AFTER_FIRST_ANSWER", "1"},
                             {"G_DEBUG", "fatal-criticals"}},
                            std::chrono::seconds(60));
  const auto first = result.err.find("[invoke] ");
  ASSERT_NE(first, std::string::npos) << result.err;
  EXPECT_EQ(result.err.compare(first, 28, "[invoke] plugin:sql|load ok\n"), 0) << result.err;
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err.find("CRITICAL"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("WAL journal could not be enabled"), std::string::npos) << result.err;
}
