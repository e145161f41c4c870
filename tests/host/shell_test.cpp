// The application context, the configuration constants and the embedded front-end table.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "manifest/app_config.hpp"
#include "manifest/app_context.hpp"
#include "src/lib/run_app.hpp"
#include "src/webshell/assets.hpp"
#include "support/test_support.hpp"

namespace {

using testing_support::file_bytes;

// Fixed values, start-up failure and asset lookup are tested by direct calls, without HTTP. The
// context tests compare the built configuration with literals, and two tests pass their own
// builder to build_context_on_thread to see how it fails and what stack it gets. The fallback test
// looks paths up in a small table of Brotli-packed texts that its fixture fills. The last two
// tests read the real embedded table, one against the files in VELMORA_DIST_DIR, the other against
// the tags of its index page.
TEST(AppContext, WindowRecordIsDefaultsPlusTitle) {
  webshell::WindowConfig expected;
  expected.title = "Velmora";
  const auto config = manifest::app_config();
  ASSERT_EQ(config.windows.size(), 1u);
  // Both sides start from WindowConfig's defaults, so a changed default could pass this
  // comparison; the lines after it pin the values themselves.
  EXPECT_EQ(config.windows[0], expected);
  EXPECT_EQ(config.windows[0].label, "main");
  EXPECT_TRUE(config.windows[0].create);
  EXPECT_EQ(config.windows[0].width, 800);
  EXPECT_EQ(config.windows[0].height, 600);
  EXPECT_FALSE(config.windows[0].zoom_hotkeys_enabled);
  EXPECT_FALSE(config.windows[0].devtools.has_value());
}

TEST(AppContext, IdentityPluginsAndPackage) {
  const auto context = manifest::build_app_context(webshell::embedded_assets());
  EXPECT_EQ(context.config.product_name, "Velmora");
  EXPECT_EQ(context.config.version, "1.0.8");
  EXPECT_EQ(context.config.identifier, "data.velmora");
  EXPECT_FALSE(context.config.csp.has_value());
  ASSERT_EQ(context.config.plugins.size(), 1u);
  const auto& updater = context.config.plugins.at("updater");
  ASSERT_EQ(updater.size(), 2u);
  ASSERT_EQ(updater["endpoints"].size(), 1u);
  // Only the scheme and the end of the path are compared, so the host may change without touching
  // this test.
  const std::string endpoint = updater["endpoints"][0];
  EXPECT_TRUE(endpoint.starts_with("https://"));
  EXPECT_TRUE(endpoint.ends_with("/updates/latest.json"));
  EXPECT_EQ(updater["pubkey"].get<std::string>().size(), 152u);
  EXPECT_EQ(context.package.version, (webshell::SemanticVersion{1, 0, 8, "", ""}));
  EXPECT_EQ(context.package.version.to_string(), "1.0.8");
  ASSERT_EQ(context.default_window_icon.size(), 4096u);
  // Four bytes a pixel with alpha last: 4096 bytes are 1024 pixels, and the index runs 3, 7, 11 up
  // to 4095. Byte 7 is reported as pixel 1.
  for (size_t alpha = 3; alpha < context.default_window_icon.size(); alpha += 4) {
    ASSERT_EQ(context.default_window_icon[alpha], 255) << "pixel " << alpha / 4 << " is not opaque";
  }
}

TEST(AppContext, SemanticVersionParsing) {
  EXPECT_EQ(webshell::SemanticVersion::parse("1.2.3-beta.1+abc").pre_release, "beta.1");
  // Too few parts, too many, a leading letter, a leading zero and an empty middle part must throw
  // rather than be read as far as they go.
  for (const char* bad : {"1.0", "1.0.8.0", "v1.0.8", "01.0.8", "1..8", ""}) {
    EXPECT_THROW(webshell::SemanticVersion::parse(bad), std::invalid_argument) << bad;
  }
}

TEST(AppContextDeathTest, FailingBuildEndsWithOneLineAndCode101) {
  // EXPECT_EXIT runs the call in a child process and matches the text against its stderr. An
  // exception that escaped the thread would end in std::terminate, a signal instead of code 101.
  EXPECT_EXIT(velmora::build_context_on_thread([]() -> webshell::AppContext { throw std::runtime_error("boom"); }),
              testing::ExitedWithCode(101), "generated application context failed during creation");
}

TEST(AppContext, BuildRunsOnAThreadWithAnEightMebibyteStack) {
  size_t stack = 0;
  // The builder itself runs on the new thread, so pthread_self() names that thread. The size comes
  // back through the captured reference, which relies on the call returning only after the builder
  // has run.
  velmora::build_context_on_thread([&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    return webshell::AppContext{};
  });
  // At least 8388608 bytes, not exactly, since the system may give a thread more than was asked
  // for.
  EXPECT_GE(stack, 8u * 1024 * 1024);
}

// A hand-made table shows the fallback order.
class AssetFallback : public testing::Test {
 protected:
  static std::string pack(const std::string& text);
  void SetUp() override {
    for (const auto& [key, text] : std::map<std::string, std::string>{
             {"/index.html", "INDEX"}, {"/about.html", "ABOUT"}, {"/docs/index.html", "DOCS"}, {"/a.css", "CSS"}}) {
      storage_[key] = pack(text);
    }
    // The spans must point into storage_, not at temporaries. Map nodes do not move, so even a
    // short text held inside its string object keeps its address.
    for (const auto& [key, bytes] : storage_) {
      table_.files.emplace(key, std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    }
  }
  // Owns the packed bytes that table_ only views: changing or erasing an entry would leave a
  // dangling span.
  std::map<std::string, std::string> storage_;
  webshell::EmbeddedAssets table_;
};

std::string AssetFallback::pack(const std::string& text) {
  // Goes in as the room available and comes out as the packed length.
  size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::string out(size, '\0');
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const uint8_t*>(text.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
  // Cuts off the unused zero bytes, which would otherwise count as part of the packed data.
  out.resize(size);
  return out;
}

TEST_F(AssetFallback, PathThenHtmlThenIndexThenRootIndex) {
  // "/about" has no entry, so "/about.html" answers; "/docs" has no ".html" either, so its
  // folder's index does. A missing script gets the root page too, not an empty result. The query
  // is dropped before the lookup, or "/a.css?v=2" would end at INDEX.
  const std::pair<const char*, const char*> cases[] = {
      {"/a.css", "CSS"},     {"/about", "ABOUT"},           {"/docs", "DOCS"}, {"/docs/", "DOCS"},
      {"/nowhere", "INDEX"}, {"/deep/no/file.js", "INDEX"}, {"/", "INDEX"},    {"/a.css?v=2", "CSS"},
  };
  for (const auto& [path, body] : cases) {
    auto served = webshell::serve_asset(table_, path);
    ASSERT_TRUE(served) << path;
    EXPECT_EQ(served->body, body) << path;
  }
  EXPECT_EQ(webshell::serve_asset(table_, "/a.css")->mime, "text/css; charset=utf-8");
}

TEST(EmbeddedAssets, UnpackedBytesEqualTheBuiltFiles) {
  const auto& table = webshell::embedded_assets();
  const std::filesystem::path dist = VELMORA_DIST_DIR;
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
    // Table keys are paths below the build folder with a leading slash and forward slashes, such
    // as "/assets/x.js".
    const auto key = "/" + std::filesystem::relative(entry.path(), dist).generic_string();
    if (!entry.is_regular_file() || key.starts_with("/.vite/")) continue;
    ++files;
    auto it = table.files.find(key);
    ASSERT_NE(it, table.files.end()) << key;
    EXPECT_EQ(webshell::brotli_unpack(it->second), file_bytes(entry.path())) << key;
  }
  // The loop proves that each built file is embedded; equal counts prove the reverse, that the
  // table holds nothing else.
  EXPECT_EQ(files, table.files.size());
  EXPECT_TRUE(table.script_hash.starts_with("'sha256-"));
}

// The page loads the start-up script and the style sheet; the other scripts (pages, libraries)
// are embedded too and loaded by the start-up script on first use.
TEST(EmbeddedAssets, IndexPageLoadsTheStartScriptAndOneStyleSheet) {
  const auto& table = webshell::embedded_assets();
  const auto index = webshell::serve_asset(table, "/index.html")->body;
  EXPECT_NE(index.find("<html lang=\"fr\">"), std::string::npos);
  EXPECT_NE(index.find("<title>Velmora</title>"), std::string::npos);
  EXPECT_NE(index.find("href=\"/logo.png\""), std::string::npos);
  EXPECT_NE(index.find("<div id=\"root\"></div>"), std::string::npos);
  size_t loaded_scripts = 0, scripts = 0, sheets = 0;
  for (const auto& [key, bytes] : table.files) {
    if (key.starts_with("/assets/") && key.ends_with(".js")) {
      ++scripts;
      // The whole tag is matched, so a script merely named elsewhere in the page is not counted as
      // loaded.
      if (index.find("<script type=\"module\" crossorigin src=\"" + key + "\">") != std::string::npos) ++loaded_scripts;
    }
    if (key.starts_with("/assets/") && key.ends_with(".css")) {
      ++sheets;
      EXPECT_NE(index.find("<link rel=\"stylesheet\" crossorigin href=\"" + key + "\">"), std::string::npos);
    }
  }
  EXPECT_EQ(loaded_scripts, 1u);
  // With a single script in the table, the check for one loaded script would say nothing about the
  // others staying out of the page.
  EXPECT_GT(scripts, 1u);
  EXPECT_EQ(sheets, 1u);
  EXPECT_TRUE(table.files.contains("/logo.png"));
}

}  // namespace
