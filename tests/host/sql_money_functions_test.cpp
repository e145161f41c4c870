// The SQL function money_millimes on a connection of the SQL service: its answer for each storage
// class and at the edges of the range of doubles. The page's own rule checks it over a table of
// amounts in ui/data/moneyMillimesSql.test.ts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/webshell/services/sql_connection.hpp"
#include "src/webshell/services/sql_money_functions.hpp"
#include "support/test_support.hpp"

using nlohmann::json;

namespace {

class MoneyFunctions : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(webshell::SqlConnection::open(dir_.path() / "t.db", db_), std::nullopt); }

  json row(const std::string& sql) {
    const auto answer = db_->select(sql, json::array());
    EXPECT_TRUE(answer.ok) << answer.value.dump();
    const json rows = webshell::answer_value(answer).at("rows");
    return rows.empty() ? json() : rows[0];
  }

  testing_support::TempDir dir_;
  std::unique_ptr<webshell::SqlConnection> db_;
};

TEST_F(MoneyFunctions, RoundTheStoredValueAndReadEveryStorageClassAsThePageReadsIt) {
  // [SQL value, millimes]: the binary value of 1.0005 lies below the half, of 2.0005 above it;
  // an exact half goes away from zero; text is read as Number() reads it, a blob as no number.
  const std::vector<std::pair<std::string, double>> cases = {
      {"1.0005", 1000},
      {"2.0005", 2001},
      {"-1.0005", -1000},
      {"0.0625", 63},
      {"-0.0625", -63},
      {"1189.9995", 1189999},
      {"7", 7000},
      {"-7", -7000},
      {"'12.3455'", 12345},
      {"' 0x1F '", 31000},
      {"'12abc'", 0},
      {"''", 0},
      {"'-Infinity'", 0},
      {"'1e400'", 0},
      {"X'3132'", 0},
      {"9e999", 0},
      {"1e21", 1e24},
      {"-0.0004", 0},
      {"4.9406564584124654e-324", 0},
  };
  for (const auto& [value, millimes] : cases) {
    EXPECT_EQ(row("SELECT money_millimes(" + value + "), typeof(money_millimes(" + value + "))"),
              json::array({millimes, "real"}))
        << value;
  }
  // NULL stays NULL, as ROUND leaves it, so that COALESCE and SUM see no value.
  EXPECT_EQ(row("SELECT money_millimes(NULL) IS NULL"), json::array({1}));
  // −0 is answered as 0, never as −0.
  EXPECT_FALSE(std::signbit(webshell::money_millimes(-0.0)));
  EXPECT_FALSE(std::signbit(webshell::money_millimes(-0.0004)));
}

TEST_F(MoneyFunctions, ServeInIndexesAndInViewsOfAnUntrustedSchema) {
  ASSERT_TRUE(db_->execute("CREATE TABLE amounts (amount REAL)", json::array()).ok);
  const auto index = db_->execute("CREATE INDEX amounts_millimes ON amounts (money_millimes(amount))", json::array());
  EXPECT_TRUE(index.ok) << index.value.dump();
  ASSERT_TRUE(db_->execute("PRAGMA trusted_schema = OFF", json::array()).ok);
  ASSERT_TRUE(
      db_->execute("CREATE VIEW totals AS SELECT SUM(money_millimes(amount)) AS total FROM amounts", json::array()).ok);
  ASSERT_TRUE(db_->execute("INSERT INTO amounts VALUES (1.0005), (1189.9995), (NULL)", json::array()).ok);
  EXPECT_EQ(row("SELECT total FROM totals"), json::array({1190999.0}));
}

}  // namespace
