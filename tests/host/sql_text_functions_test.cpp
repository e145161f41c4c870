// The SQL functions text_lower and document_number_key on a connection of the SQL service: their
// answers, whatever the process locale, for values that are no plain text, and their use in the
// schema. The page's own rules check them over every character in ui/data/sqlTextFunctions.test.ts.
#include <glib.h>
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/webshell/services/sql_connection.hpp"
#include "support/test_support.hpp"

using nlohmann::json;

namespace {

class TextFunctions : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(webshell::SqlConnection::open(dir_.path() / "t.db", db_), std::nullopt); }

  // The first row of a select, as a list of values.
  json row(const std::string& sql, json values = json::array()) {
    const auto answer = db_->select(sql, values);
    EXPECT_TRUE(answer.ok) << answer.value.dump();
    const json rows = webshell::answer_value(answer).at("rows");
    return rows.empty() ? json() : rows[0];
  }

  testing_support::TempDir dir_;
  std::unique_ptr<webshell::SqlConnection> db_;
};

// Each value with its text_lower and its document_number_key.
const std::vector<std::vector<std::string>> kCases = {
    {"SOCIÉTÉ Élan", "société élan", "SOCIÉTÉÉLAN"},
    {"İSTANBUL", "i\u0307stanbul", "İSTANBUL"},
    {"FC-Iıi", "fc-iıi", "III"},
    {"ΟΔΟΣ ΣΑ.Σ", "οδος σα.ς", "ΟΔΟΣΣΑ.Σ"},
    {"fc-straße", "fc-straße", "STRASSE"},
    {" FC-00042\u3000", " fc-00042\u3000", "42"},
    {"BL-00012-02", "bl-00012-02", "1202"},
    {"FC-000", "fc-000", "0"},
    {"FC-٣", "fc-٣", "٣"},
    {"ǅ Ⅻ", "ǆ ⅻ", "ǄⅫ"},
};

TEST_F(TextFunctions, FoldTextAsThePageDoesWhateverTheLocale) {
  const auto fold_all = [this] {
    json found = json::array();
    for (const auto& c : kCases)
      found.push_back(row("SELECT text_lower(?1), document_number_key(?1)", json::array({c[0]})));
    return found;
  };
  json expected = json::array();
  for (const auto& c : kCases) expected.push_back(json::array({c[1], c[2]}));
  EXPECT_EQ(fold_all(), expected);

  const std::string previous = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "tr_TR.UTF-8") == nullptr) {
    GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (scripts/install-deps.sh makes it)";
  }
  // Under this locale GLib's own string functions turn "i" into "İ": the functions must not.
  gchar* turkish = g_utf8_strup("i", -1);
  const std::string upper_i = turkish;
  g_free(turkish);
  const json under_turkish = fold_all();
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(upper_i, "İ");
  EXPECT_EQ(under_turkish, expected);
}

TEST_F(TextFunctions, TakeEveryValueAsItsTextAndKeepBytesThatAreNoUtf8) {
  EXPECT_EQ(row("SELECT text_lower(NULL) IS NULL, document_number_key(NULL)"), json::array({1, ""}));
  // A number is read as CAST(x AS TEXT) writes it.
  for (const auto& [number, key] :
       std::vector<std::pair<json, std::string>>{{42, "42"}, {4.5, "45"}, {1e20, "1020"}, {-7, "7"}}) {
    EXPECT_EQ(row("SELECT text_lower(?1) = CAST(?1 AS TEXT), typeof(text_lower(?1)), document_number_key(?1)",
                  json::array({number})),
              json::array({1, "text", key}))
        << number;
  }
  // A lone lead byte, a cut sequence and a byte that never starts one are kept; the rest is folded
  // around them.
  EXPECT_EQ(row("SELECT hex(text_lower(CAST(x'C341E282CEA3FF' AS TEXT))), "
                "hex(document_number_key(CAST(x'2D41C3FF20C3A9' AS TEXT)))"),
            json::array({"C361E282CF83FF", "41C3FFC389"}));
  EXPECT_EQ(row("SELECT text_lower(x''), document_number_key(x''), text_lower('A' || char(0) || 'B')"),
            json::array({"", "", std::string("a\0b", 3)}));
}

TEST_F(TextFunctions, ServeInIndexesAndInViewsOfAnUntrustedSchema) {
  ASSERT_TRUE(db_->execute("CREATE TABLE docs (number TEXT, name TEXT)", json::array()).ok);
  // Only deterministic functions may index, and only innocuous ones run from a schema not trusted.
  const auto index =
      db_->execute("CREATE INDEX docs_key ON docs (document_number_key(number), text_lower(name))", json::array());
  EXPECT_TRUE(index.ok) << index.value.dump();
  ASSERT_TRUE(db_->execute("PRAGMA trusted_schema = OFF", json::array()).ok);
  ASSERT_TRUE(
      db_->execute("CREATE VIEW keys AS SELECT document_number_key(number) AS k, text_lower(name) AS n FROM docs",
                   json::array())
          .ok);
  ASSERT_TRUE(db_->execute("INSERT INTO docs VALUES ('FC-0042', 'ÉLAN')", json::array()).ok);
  EXPECT_EQ(row("SELECT k, n FROM keys"), json::array({"42", "élan"}));
}

}  // namespace
