// JSON text written directly for large answers must read back as the values it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "src/webshell/json_text.hpp"

using nlohmann::json;

TEST(JsonText, StringsReadBackExactlyAndBadUtf8IsReplaced) {
  // Each byte that cannot belong to a valid sequence becomes its own U+FFFD: ED may not be
  // followed by A0, so the surrogate gives three, while a lone C3 gives one. The literal is split
  // after \xff because a hex escape would take the "b" as another digit.
  const std::pair<std::string, std::string> cases[] = {
      {"é — € ’ 😀", "é — € ’ 😀"},
      {"quote \" backslash \\ tab \t nl \n cr \r bell \x07 nul",
       "quote \" backslash \\ tab \t nl \n cr \r bell \x07 nul"},
      {std::string("a\xff"
                   "b"),
       "a\xEF\xBF\xBD"
       "b"},                                                                  // stray byte
      {std::string("\xC3"), "\xEF\xBF\xBD"},                                  // truncated sequence
      {std::string("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // UTF-16 surrogate
      {std::string("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong form
  };
  for (const auto& [input, expected] : cases) {
    std::string out;
    webshell::json_text::append_string(out, input);
    EXPECT_EQ(json::parse(out).get<std::string>(), expected) << out;
    // In ASCII alone, so that the window's reply takes it as it is.
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << out;
  }
  std::string out;
  webshell::json_text::append_string(out, "é😀\x01");
  // U+1F600 lies above U+FFFF and needs a surrogate pair: less 0x10000 it is 0xF600, whose upper
  // bits give D83D and lower ten bits DE00.
  EXPECT_EQ(out, R"("\u00e9\ud83d\ude00\u0001")");
}

TEST(JsonText, NumbersRoundTrip) {
  // Compared exactly, so enough digits must be written: 0.1 + 0.2 must not come back as 0.3.
  // 5e-324 is the smallest positive double.
  for (double value : {12.345, 0.1 + 0.2, 1e21, -0.0625, 9007199254740992.0, 5e-324, 3.0}) {
    std::string out;
    webshell::json_text::append_double(out, value);
    EXPECT_EQ(json::parse(out).get<double>(), value) << out;
  }
  // JSON has no notation for infinity or NaN.
  for (double value : {std::numeric_limits<double>::infinity(), std::nan("")}) {
    std::string out;
    webshell::json_text::append_double(out, value);
    EXPECT_EQ(out, "null");
  }
  std::string out;
  // The one value whose sign cannot be dropped without overflowing int64_t.
  webshell::json_text::append_int(out, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(json::parse(out).get<int64_t>(), std::numeric_limits<int64_t>::min());
}

TEST(JsonText, AsciiFormReadsBackAsTheSameValue) {
  const std::string texts[] = {
      R"({"ok":true,"value":[{"name":"Article n° 1 — désignation","note":"€ ’ 😀 \"q\" \\"}]})",
      R"({"ok":true,"value":"plain"})",
  };
  for (const auto& text : texts) {
    // The input is finished JSON text, so escapes already in it, such as \" and \\, must not be
    // escaped again.
    const std::string ascii = webshell::json_text::ascii_only(text);
    EXPECT_TRUE(std::all_of(ascii.begin(), ascii.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << ascii;
    EXPECT_EQ(json::parse(ascii), json::parse(text)) << ascii;
  }
  EXPECT_EQ(webshell::json_text::ascii_only(R"({"ok":true})"), R"({"ok":true})");
  EXPECT_EQ(webshell::json_text::ascii_only("\"😀é\""), R"("\ud83d\ude00\u00e9")");
  // A stray byte reads back as U+FFFD.
  EXPECT_EQ(json::parse(webshell::json_text::ascii_only("\"a\xff\"")).get<std::string>(), "a\xEF\xBF\xBD");
}
