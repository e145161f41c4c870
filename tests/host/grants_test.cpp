// The grant table of the window "main" and the check of every "plugin:" invocation, through the real
// router with the real authority.
#include <gtest/gtest.h>

#include <set>

#include "manifest/permissions.hpp"
#include "src/webshell/router.hpp"
#include "src/webshell/runtime.hpp"
#include "src/webshell/services/opener_service.hpp"

namespace {

using webshell::json;

// Pins the table as data: a grant added, dropped or moved to another scope must be matched by a
// change here.
TEST(GrantTable, KeysGrantsAndScopes) {
  const auto capability = manifest::resolved_capability();
  size_t grants = 0;
  std::set<std::string> two_grants;
  for (const auto& [key, list] : capability.allowed) {
    grants += list.size();
    if (list.size() == 2) two_grants.insert(key);
    // An empty webview list puts no limit on the webview, which the test with the webview "inner"
    // relies on.
    for (const auto& grant : list) {
      EXPECT_EQ(grant.window_patterns, std::vector<std::string>{"main"}) << key;
      EXPECT_TRUE(grant.webview_patterns.empty()) << key;
      EXPECT_EQ(grant.context.kind, webshell::OriginKind::Local) << key;
    }
  }
  // 119 keys with one grant and the ten listed below with two give 119 + 20 = 139. The total
  // therefore moves when a key gains or loses a grant.
  EXPECT_EQ(capability.allowed.size(), 129u);
  EXPECT_EQ(grants, 139u);
  EXPECT_EQ(two_grants, (std::set<std::string>{"plugin:dialog|open", "plugin:dialog|save", "plugin:fs|exists",
                                               "plugin:fs|mkdir", "plugin:fs|read_text_file", "plugin:process|restart",
                                               "plugin:sql|load", "plugin:sql|select", "plugin:updater|check",
                                               "plugin:updater|download_and_install"}));
  // With nothing denied outright, a refusal comes from the lack of a matching grant.
  EXPECT_TRUE(capability.denied.empty());

  // Scope ids in grant order, nullopt standing for a grant without a scope. An unknown key makes
  // at() throw, so a misspelt one cannot pass for an empty list.
  auto ids = [&](const std::string& key) {
    std::vector<std::optional<uint64_t>> out;
    for (const auto& grant : capability.allowed.at(key)) out.push_back(grant.scope_id);
    return out;
  };
  using Ids = std::vector<std::optional<uint64_t>>;
  EXPECT_EQ(ids("plugin:fs|copy_file"), (Ids{6}));
  EXPECT_EQ(ids("plugin:fs|exists"), (Ids{std::nullopt, 4}));
  EXPECT_EQ(ids("plugin:fs|mkdir"), (Ids{std::nullopt, 5}));
  EXPECT_EQ(ids("plugin:fs|read_text_file"), (Ids{std::nullopt, 1}));
  EXPECT_EQ(ids("plugin:fs|open"), (Ids{2}));
  EXPECT_EQ(ids("plugin:fs|write"), (Ids{2}));
  EXPECT_EQ(ids("plugin:fs|write_file"), (Ids{2}));
  EXPECT_EQ(ids("plugin:fs|write_text_file"), (Ids{3}));
  // Unscoped only: the command may be called, but no path is allowed by its grant. A file must be
  // allowed some other way, such as the save dialog.
  EXPECT_EQ(ids("plugin:fs|read_file"), (Ids{std::nullopt}));
  EXPECT_EQ(ids("plugin:fs|read_dir"), (Ids{8}));
  EXPECT_EQ(ids("plugin:sql|backup"), (Ids{7}));

  // Besides listing the allowed paths in order, this checks that the scope denies nothing.
  auto patterns = [&](uint64_t id) {
    std::vector<std::string> out;
    for (const auto& entry : capability.command_scopes.at(id).allow) out.push_back(entry["path"]);
    EXPECT_TRUE(capability.command_scopes.at(id).deny.empty());
    return out;
  };
  using Patterns = std::vector<std::string>;
  const Patterns everywhere = {"$APPDATA/*",  "$APPDATA/**",  "$CONFIG/*",    "$CONFIG/**",
                               "$DESKTOP/**", "$DOCUMENT/**", "$DOWNLOAD/**", "$HOME/**"};
  EXPECT_EQ(capability.command_scopes.size(), 8u);
  const Patterns data_and_config = {"$APPDATA/*", "$APPDATA/**", "$CONFIG/*", "$CONFIG/**"};
  // Named as itself, the backup root may be a link the user made.
  const Patterns backup_root = {"$CONFIG/data.velmora.sauvegarde", "$CONFIG/data.velmora.sauvegarde/**"};
  // Takes its list by value, so `everywhere` keeps its eight patterns when scope 4 is built from
  // it with ten.
  auto with_backup_root = [&](Patterns list) {
    list.insert(list.end(), backup_root.begin(), backup_root.end());
    return list;
  };
  EXPECT_EQ(patterns(1), with_backup_root(data_and_config));
  EXPECT_EQ(patterns(2),
            (Patterns{"$APPDATA/*", "$APPDATA/**", "$DESKTOP/**", "$DOCUMENT/**", "$DOWNLOAD/**", "$HOME/**"}));
  EXPECT_EQ(patterns(3), everywhere);
  EXPECT_EQ(patterns(4), with_backup_root(everywhere));
  EXPECT_EQ(patterns(5), with_backup_root({"$APPDATA", "$APPDATA/*", "$CONFIG", "$CONFIG/*", "$DESKTOP/**",
                                           "$DOCUMENT/**", "$DOWNLOAD/**", "$HOME/**"}));
  EXPECT_EQ(patterns(6), data_and_config);
  EXPECT_EQ(patterns(7), (Patterns{"$CONFIG/data.velmora.sauvegarde/**"}));
  EXPECT_EQ(patterns(8), backup_root);

  // The "fs" entry exists but allows nothing, so path access rests on the command scopes. The
  // opener works the other way round, with its URL patterns held globally.
  ASSERT_EQ(capability.global_scopes.size(), 2u);
  EXPECT_TRUE(capability.global_scopes.at("fs").allow.empty());
  EXPECT_EQ(
      capability.global_scopes.at("opener").allow,
      (std::vector<json>{{{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}}));
}

// A service that records what reached it and handles every command but "missing".
class Recorder : public webshell::Service {
 public:
  // The vector is borrowed and must outlive the calls. The recorders of a fixture share one, so it
  // keeps the order of invocations across services.
  explicit Recorder(std::string name, std::vector<webshell::Invocation>& seen) : name_(std::move(name)), seen_(seen) {}
  std::string name() const override { return name_; }
  bool handle(const std::string& command, webshell::Invocation& invocation, webshell::Responder& responder) override {
    // Declining lets the test tell a command that passed the check but has no handler ("not
    // found") from one the check refused ("not allowed by ACL").
    if (command == "scope-app-index") return false;
    seen_.push_back(invocation);
    responder.resolve(true);
    return true;
  }

 private:
  std::string name_;
  std::vector<webshell::Invocation>& seen_;
};

// A router with the real grants but recorders in place of the services, so an invocation that
// passes the check has no effect beyond being recorded.
class Check : public testing::Test {
 protected:
  void SetUp() override {
    webshell::mark_main_thread();
    router_.set_permissions(manifest::build_permission_authority());
    for (const auto& [key, grants] : manifest::resolved_capability().allowed) {
      // "plugin:" is 7 characters long. In "plugin:fs|exists" the bar is at index 9, so 9 - 7 = 2
      // characters are taken: "fs".
      const auto service = key.substr(7, key.find('|') - 7);
      // Many keys name the same service, which is registered once.
      if (!router_.has_service(service)) router_.add_service(std::make_unique<Recorder>(service, seen_));
    }
    // Answers the one native command used here; false leaves the others unhandled.
    router_.set_command_handler([this](webshell::Invocation& invocation, webshell::Responder& responder) {
      if (invocation.command != "generate_pdf") return false;
      native_calls_++;
      responder.resolve(nullptr);
      return true;
    });
  }

  // Invokes `key` as the given caller; answers the envelope.
  json invoke(const std::string& key, const std::string& window = "main",
              webshell::OriginKind origin = webshell::OriginKind::Local, const std::string& webview = "main") {
    webshell::Invocation invocation;
    invocation.command = key;
    invocation.window_label = window;
    invocation.webview_label = webview;
    invocation.origin = {origin,
                         origin == webshell::OriginKind::Local ? "velmora://localhost/" : "https://evil.example/"};
    invocation.page = router_.current_page();
    json answer;
    // The answer is captured by reference and returned at once, so this helper works only with
    // handlers that respond before invoke returns. A later response would write to a variable that
    // is gone.
    router_.invoke(std::move(invocation), webshell::Responder([&](webshell::Answer a) {
                     answer = {{"ok", a.ok}, {"value", a.value}};
                   }));
    return answer;
  }

  webshell::Router router_;
  std::vector<webshell::Invocation> seen_;
  int native_calls_ = 0;
};

// Each granted key is tried with one thing wrong at a time: the window, its letter case, then the
// origin.
TEST_F(Check, OnlyTheMainWindowOnLocalPagesPassesAndNativeCommandsAreNeverChecked) {
  for (const auto& [key, grants] : manifest::resolved_capability().allowed) {
    const json refused = {{"ok", false}, {"value", "Command " + key + " not allowed by ACL"}};
    EXPECT_EQ(invoke(key, "other"), refused) << key;
    EXPECT_EQ(invoke(key, "Main"), refused) << key;  // window patterns count letter case
    EXPECT_EQ(invoke(key, "main", webshell::OriginKind::Remote), refused) << key;
    // The recorder declines this one, so it is checked on its own after the loop.
    if (key == "plugin:fs|scope-app-index") continue;
    EXPECT_EQ(invoke(key, "main", webshell::OriginKind::Local, "inner"), (json{{"ok", true}, {"value", true}})) << key;
  }
  EXPECT_EQ(invoke("plugin:fs|scope-app-index"),
            (json{{"ok", false}, {"value", "Command plugin:fs|scope-app-index not found"}}));

  // "plugin:nosuch|thing" has no service at all and still gets the ACL text, so the check comes
  // before the search for a service.
  const std::pair<const char*, const char*> refused[] = {
      {"plugin:fs|remove", "Command plugin:fs|remove not allowed by ACL"},
      {"plugin:window|close", "Command plugin:window|close not allowed by ACL"},
      {"plugin:opener|open_path", "Command plugin:opener|open_path not allowed by ACL"},
      {"plugin:nosuch|thing", "Command plugin:nosuch|thing not allowed by ACL"},
  };
  for (const auto& [key, text] : refused) EXPECT_EQ(invoke(key), (json{{"ok", false}, {"value", text}})) << key;

  // Neither the other window nor the remote origin matters here, because the name does not begin
  // with "plugin:". The count shows that the handler ran once.
  EXPECT_EQ(invoke("generate_pdf", "other", webshell::OriginKind::Remote)["ok"], true);
  EXPECT_EQ(native_calls_, 1);
}

TEST_F(Check, ScopesTravelWithTheInvocationInGrantOrder) {
  seen_.clear();
  invoke("plugin:fs|exists");
  invoke("plugin:fs|read_file");
  invoke("plugin:sql|select");  // two identical unscoped grants behave as one
  invoke("plugin:opener|open_url");
  ASSERT_EQ(seen_.size(), 4u);
  // Scope 4 alone gives the eight general patterns and the two of the backup root; the unscoped
  // grant before it adds none.
  EXPECT_EQ(seen_[0].command_scopes.allow.size(), 10u);
  EXPECT_EQ(seen_[0].command_scopes.allow[0], (json{{"path", "$APPDATA/*"}}));
  EXPECT_TRUE(seen_[1].command_scopes.allow.empty());
  EXPECT_TRUE(seen_[1].global_scopes.allow.empty());
  EXPECT_TRUE(seen_[2].command_scopes.allow.empty());
  // The four URL patterns of the opener arrive as global scopes, whereas those of "fs" above are
  // empty.
  EXPECT_EQ(seen_[3].global_scopes.allow.size(), 4u);
}

TEST(OpenerScope, UrlRule) {
  const auto capability = manifest::resolved_capability();
  const auto& global = capability.global_scopes.at("opener");
  const std::pair<const char*, bool> cases[] = {
      {"https://velmora.tn/aide", true}, {"http://exemple.tn/a b/é", true}, {"mailto:contact@velmora.tn", true},
      {"tel:+21671000000", true},        {"file:///etc/passwd", false},     {"javascript:alert(1)", false},
      {"HTTPS://velmora.tn", false},  // letter case counts
      {"ftp://exemple.tn", false},
  };
  // The empty second argument is the command's own scope, so the global patterns alone decide.
  // Their "*" runs across slashes, spaces and accents, as "a b/é" shows.
  for (const auto& [url, allowed] : cases) EXPECT_EQ(webshell::url_allowed(url, {}, global), allowed) << url;
  webshell::ScopeLists deny;
  deny.deny.push_back({{"url", "https://interdit.tn/*"}});
  EXPECT_FALSE(webshell::url_allowed("https://interdit.tn/x", deny, global));
}

}  // namespace
