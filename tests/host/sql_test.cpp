// The SQL service against real SQLite files: one connection's statements, the service's paths,
// queue and page take-over, and the bridge through the real executable over loopback HTTP.
#include <glib.h>
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>

#include "src/webshell/services/sql_connection.hpp"
#include "src/webshell/services/sql_service.hpp"
#include "support/test_support.hpp"

using nlohmann::json;
using testing_support::TempDir;
using webshell::Answer;

namespace {

// The rows of a select answer ({"columns", "rows"}) as records keyed by column name, as the page
// makes them: a name that repeats keeps its last value.
json records_of(const json& answer) {
  // Stays an array when the select found nothing, so an empty result compares equal to [] and its
  // size is 0.
  json records = json::array();
  for (const auto& row : answer.at("rows")) {
    json record = json::object();
    // Each row lists its values in the order of "columns", so one index serves both.
    for (size_t column = 0; column < row.size(); ++column)
      record[answer.at("columns")[column].get<std::string>()] = row[column];
    records.push_back(std::move(record));
  }
  return records;
}

// Each test gets its own folder and a newly opened file in it. Members are destroyed in reverse
// order, so db_ closes before dir_ goes away; keep db_ declared last.
class Connection : public testing::Test {
 protected:
  // open() answers nullopt on success and fills db_. A fatal failure here makes gtest skip the
  // test body, which would otherwise use a null db_.
  void SetUp() override { ASSERT_EQ(webshell::SqlConnection::open(dir_.path() / "t.db", db_), std::nullopt); }

  // Uses EXPECT because ASSERT needs a function that returns void; a refused statement is thus
  // reported with its message, and the helper still goes on to read the answer.
  json ok(const Answer& answer) {
    EXPECT_TRUE(answer.ok) << answer.value.dump();
    return webshell::answer_value(answer);
  }
  // Gives the pair that execute answers: the number of changed rows, then the id of the last
  // inserted row.
  json exec(const std::string& sql, json values = json::array()) { return ok(db_->execute(sql, values)); }
  json rows(const std::string& sql, json values = json::array()) { return records_of(ok(db_->select(sql, values))); }
  // Dumps a value that is no string, so callers can search the result for a message whatever its
  // JSON type.
  std::string refusal(const Answer& answer) {
    EXPECT_FALSE(answer.ok);
    return answer.value.is_string() ? answer.value.get<std::string>() : answer.value.dump();
  }

  TempDir dir_;
  std::unique_ptr<webshell::SqlConnection> db_;
};

TEST_F(Connection, SettingsOfEveryConnection) {
  // SQLite keeps foreign keys off unless a connection turns them on, so 1 here depends on what
  // open() does.
  EXPECT_EQ(rows("PRAGMA foreign_keys")[0]["foreign_keys"], 1);
  EXPECT_EQ(rows("PRAGMA recursive_triggers")[0]["recursive_triggers"], 0);
  EXPECT_EQ(rows("PRAGMA journal_mode")[0]["journal_mode"], "wal");
  EXPECT_EQ(rows("PRAGMA synchronous")[0]["synchronous"], 2);  // FULL
  EXPECT_GT(rows("PRAGMA busy_timeout")[0]["timeout"].get<int>(), 0);
}

TEST(ConnectionStart, OpeningAFileInWalModePrintsNoWarning) {
  TempDir dir;
  std::ostringstream captured;
  // From here until the buffer is put back, no ASSERT may end the test: std::cerr would keep
  // pointing into `captured` after its destruction. The results are therefore stored and compared
  // only after the restore.
  auto* previous = std::cerr.rdbuf(captured.rdbuf());
  std::unique_ptr<webshell::SqlConnection> first, again;
  const auto opened = webshell::SqlConnection::open(dir.path() / "w.db", first);
  const auto reopened = webshell::SqlConnection::open(dir.path() / "w.db", again);  // already WAL
  std::cerr.rdbuf(previous);
  EXPECT_EQ(opened, std::nullopt);
  EXPECT_EQ(reopened, std::nullopt);
  EXPECT_EQ(captured.str(), "");
}

TEST_F(Connection, ValuesRoundTripWithTheirStorageClass) {
  // x has no declared type, so SQLite applies no conversion and each value keeps the storage class
  // it was bound with.
  exec("CREATE TABLE v (id INTEGER PRIMARY KEY, x)");
  // 0.1 + 0.2 needs all 17 digits to survive, 9007199254740992 is 2^53, and true has no storage
  // class of its own: it comes back as the integer 1.
  const json values = json::array({12.345, 0.1 + 0.2, "é — € ’", nullptr, 9007199254740992LL, true, -7});
  for (const auto& value : values) exec("INSERT INTO v (x) VALUES (?)", json::array({value}));
  auto back = rows("SELECT x, typeof(x) AS t FROM v ORDER BY id");
  ASSERT_EQ(back.size(), values.size());
  // Compares the printed text because json treats 1 and 1.0 as equal; dump() also shows a lost
  // digit or an integer that has become a double.
  EXPECT_EQ(back[0]["x"].dump(), "12.345");
  EXPECT_EQ(back[1]["x"].dump(), "0.30000000000000004");
  EXPECT_EQ(back[2]["x"], "é — € ’");
  EXPECT_TRUE(back[3]["x"].is_null());
  EXPECT_EQ(back[4]["x"].dump(), "9007199254740992");
  EXPECT_EQ(back[5]["x"], 1);
  EXPECT_EQ(back[6]["x"], -7);
  std::vector<std::string> types;
  for (const auto& row : back) types.push_back(row["t"]);
  EXPECT_EQ(types, (std::vector<std::string>{"real", "real", "text", "null", "integer", "integer", "integer"}));
  EXPECT_EQ(rows("SELECT 1.5 AS \"a b\", 'x' AS alias")[0], (json{{"a b", 1.5}, {"alias", "x"}}));
}

TEST_F(Connection, SelectSendsTheColumnNamesOnceAndEachRowAsAList) {
  exec("CREATE TABLE v (x)");
  EXPECT_EQ(
      db_->select("SELECT 7 AS n, 2.5 AS \"x.y\", 'é \"q\"' AS \"a b\", NULL AS \"\", x'00ff10' AS b, 1 AS twice, "
                  "'last' AS twice",
                  json::array())
          .raw_json,
      R"({"columns":["n","x.y","a b","","b","twice","twice"],"rows":[[7,2.5,"\u00e9 \"q\"",null,{"$bytes":"AP8Q"},1,"last"]]})");
  // The names come from the statement, not from a first row, so they are present even when the
  // table is empty.
  EXPECT_EQ(db_->select("SELECT x AS only FROM v", json::array()).raw_json, R"({"columns":["only"],"rows":[]})");
  exec("INSERT INTO v VALUES (1), (NULL)");
  EXPECT_EQ(db_->select("SELECT x, x * 0.5 AS half FROM v", json::array()).raw_json,
            R"({"columns":["x","half"],"rows":[[1,0.5],[null,null]]})");
  EXPECT_EQ(db_->select("PRAGMA foreign_keys = ON", json::array()).raw_json, R"({"columns":[],"rows":[]})");
}

TEST_F(Connection, PlaceholdersBindByOrderOrByNumber) {
  // To SQLite "$2" is a name, and it would get index 1 for appearing first. The digits must decide
  // instead: $2 takes "two" in both places and $1 takes "one".
  EXPECT_EQ(rows("SELECT $2 AS a, $1 AS b, $2 AS c", json::array({"one", "two"}))[0],
            (json{{"a", "two"}, {"b", "one"}, {"c", "two"}}));
  EXPECT_EQ(rows("SELECT ?2 AS a, ?1 AS b", json::array({1, 2}))[0], (json{{"a", 2}, {"b", 1}}));
  EXPECT_EQ(rows("SELECT ? AS a, ? AS b", json::array({1, 2}))[0], (json{{"a", 1}, {"b", 2}}));
}

TEST_F(Connection, RefusesBadValuesAndPlaceholders) {
  struct Case {
    const char* sql;
    json values;
    const char* expected;
  };
  // The expected count is the highest number used, not the number of placeholders: $1 with $3
  // needs 3 values. Numbering starts at 1, in the placeholders, so that $0 is refused, and in the
  // positions that the messages name.
  const std::vector<Case> cases = {
      {"SELECT ?", json::array(), "expects 1 values but 0 were given"},
      {"SELECT ?", json::array({1, 2}), "expects 1 values but 2 were given"},
      {"SELECT $1, $3", json::array({1, 2}), "expects 3 values but 2 were given"},
      {"SELECT 1", json::array({1}), "expects 0 values but 1 were given"},
      {"SELECT ?", json::array({json::array({1})}), "Unsupported value at position 1"},
      {"SELECT ?, ?", json::array({1, json::object()}), "Unsupported value at position 2"},
      {"SELECT :name", json::array({1}), "Unsupported placeholder :name"},
      {"SELECT $0", json::array({1}), "Unsupported placeholder $0"},
      {"SELECT ?", json::object(), "The values must be a list"},
  };
  for (const auto& c : cases) {
    // Looks for a part of the message only, so the wording around it may change.
    EXPECT_NE(refusal(db_->select(c.sql, c.values)).find(c.expected), std::string::npos) << c.sql;
  }
}

TEST_F(Connection, FailuresCarryTheEngineMessage) {
  exec("CREATE TABLE parent (id INTEGER PRIMARY KEY, code TEXT UNIQUE)");
  exec("CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER REFERENCES parent(id))");
  exec("INSERT INTO parent (id, code) VALUES (1, 'A')");
  struct Case {
    const char* sql;
    const char* expected;
  };
  // The first two fail while running, on a constraint; the unknown column is already found when
  // the statement is prepared. Both kinds must bring SQLite's own text.
  const std::vector<Case> cases = {
      {"INSERT INTO parent (code) VALUES ('A')", "UNIQUE constraint failed: parent.code"},
      {"INSERT INTO child (parent_id) VALUES (99)", "FOREIGN KEY constraint failed"},
      {"SELECT nope FROM parent", "no such column: nope"},
      {"ALTER TABLE parent ADD COLUMN code TEXT", "duplicate column name: code"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(refusal(db_->execute(c.sql, json::array())).find(c.expected), std::string::npos) << c.sql;
  }
}

TEST_F(Connection, ForeignKeyPragmaGovernsLaterStatements) {
  exec("CREATE TABLE parent (id INTEGER PRIMARY KEY)");
  exec("CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER REFERENCES parent(id) ON DELETE CASCADE)");
  exec("PRAGMA foreign_keys = OFF");
  exec("INSERT INTO child (parent_id) VALUES (5)");  // accepted while off
  exec("PRAGMA foreign_keys = ON");
  EXPECT_FALSE(db_->execute("INSERT INTO child (parent_id) VALUES (6)", json::array()).ok);
  exec("INSERT INTO parent (id) VALUES (1)");
  exec("INSERT INTO child (parent_id) VALUES (1)");
  exec("DELETE FROM parent WHERE id = 1");  // cascades
  // The one row left is the orphan with parent 5: switching the keys on again does not check rows
  // already stored. The row with parent 6 was refused, and the one with parent 1 went with its
  // parent.
  EXPECT_EQ(rows("SELECT COUNT(*) AS n FROM child")[0]["n"], 1);
}

// SQLite's own counters keep their last values across statements that change or insert nothing, so
// passing them on unfiltered would repeat old numbers. The steps build on each other: the UPDATE
// turns 'a' into 'a!', which is why the later INSERT OR IGNORE of 'a!' is skipped and answers [0,
// 0].
TEST_F(Connection, CountsAndIdsAreZeroWhenNothingChangedOrWasInserted) {
  exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT UNIQUE)");
  EXPECT_EQ(exec("INSERT INTO t (name) VALUES ('a'), ('b')"), json::array({2, 2}));
  EXPECT_EQ(exec("UPDATE t SET name = name || '!'"), json::array({2, 0}));
  EXPECT_EQ(exec("CREATE TABLE u (x)"), json::array({0, 0}));
  EXPECT_EQ(exec("INSERT OR IGNORE INTO t (name) VALUES ('a!')"), json::array({0, 0}));
  EXPECT_EQ(exec("UPDATE t SET name = 'z' WHERE id = 99"), json::array({0, 0}));
  EXPECT_EQ(exec("PRAGMA foreign_keys = ON"), json::array({0, 0}));
  // The engine's own last_insert_rowid() still names the last real insert.
  EXPECT_EQ(rows("SELECT last_insert_rowid() AS id")[0]["id"], 2);
}

TEST_F(Connection, PragmasThatAnswerRows) {
  exec("CREATE TABLE p (id INTEGER PRIMARY KEY, label TEXT NOT NULL DEFAULT 'x')");
  auto info = rows("PRAGMA table_info(p)");
  ASSERT_EQ(info.size(), 2u);
  // dflt_value is the default as SQL text, so its quotes belong to the value.
  EXPECT_EQ(info[1],
            (json{{"cid", 1}, {"name", "label"}, {"type", "TEXT"}, {"notnull", 1}, {"dflt_value", "'x'"}, {"pk", 0}}));
  // The closing semicolon counts as part of the one statement. busy is 0 when nothing kept the
  // checkpoint from finishing.
  auto checkpoint = rows("PRAGMA wal_checkpoint(TRUNCATE);");
  ASSERT_EQ(checkpoint.size(), 1u);
  EXPECT_EQ(checkpoint[0]["busy"], 0);
  EXPECT_TRUE(checkpoint[0].contains("log") && checkpoint[0].contains("checkpointed"));
}

TEST_F(Connection, OneStatementPerCall) {
  exec("CREATE TABLE t (x)");
  EXPECT_NE(refusal(db_->execute("INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)", json::array()))
                .find("Only one SQL statement per call"),
            std::string::npos);
  // The table "nope" does not exist, yet the refusal is about the second statement: the text is
  // turned down before that statement is looked at.
  EXPECT_NE(refusal(db_->execute("INSERT INTO t VALUES (1); DROP TABLE nope", json::array())).find("Only one"),
            std::string::npos);
  EXPECT_EQ(rows("SELECT COUNT(*) AS n FROM t")[0]["n"], 0);  // nothing of a refused text ran
  // Semicolons, blanks and comments after the statement are no second one. The answer [1, 1] also
  // shows that this row is the table's first.
  EXPECT_EQ(exec("INSERT INTO t VALUES (1) ; ;  -- done\n /* end */ "), json::array({1, 1}));
  EXPECT_NE(refusal(db_->execute("  -- nothing\n", json::array())).find("No SQL statement"), std::string::npos);
}

TEST_F(Connection, OtherFilesCannotBeAttached) {
  const auto outside = (dir_.path() / "outside.db").string();
  EXPECT_NE(refusal(db_->execute("ATTACH DATABASE ? AS o", json::array({outside}))).find("not authorized"),
            std::string::npos);
  // VACUUM INTO would write a second file without any ATTACH in the text, so it is tried
  // separately. Plain VACUUM below rewrites the database itself and must keep working.
  EXPECT_FALSE(db_->execute("VACUUM INTO '" + outside + "'", json::array()).ok);
  EXPECT_FALSE(std::filesystem::exists(outside));
  exec("VACUUM");
}

// The service, driven the way the router drives it; answers arrive through the main loop.
class Service : public testing::Test {
 protected:
  // Hands over one command and turns the main loop until its answer has come, so tests read as if
  // the service were synchronous. The responder refers to the local `result`, which is sound
  // because the function does not return earlier; a command that never answers hangs the test.
  Answer call(const std::string& command, json args) {
    std::optional<Answer> result;
    webshell::Invocation invocation;
    invocation.command = "plugin:sql|" + command;
    invocation.args = std::move(args);
    webshell::Responder responder([&result](Answer answer) { result = std::move(answer); });
    EXPECT_TRUE(service_.handle(command, invocation, responder));
    while (!result) g_main_context_iteration(nullptr, TRUE);
    return *result;
  }
  Answer run(const std::string& command, const std::string& sql, json values = json::array()) {
    return call(command, {{"db", kMain}, {"query", sql}, {"values", std::move(values)}});
  }

  static constexpr const char* kMain = "sqlite:main.db";
  TempDir home_;
  // This folder does not exist when the service is built; loading a file has to create it.
  // service_ is initialised from data_, so it must stay declared after it.
  std::filesystem::path data_ = home_.path() / "share" / "app.data";
  webshell::SqlService service_{{data_, {"main.db", "other.db"}}};
};

TEST_F(Service, OnlyTheBareNamesOfTheDataFolderLoad) {
  // Only the exact text "sqlite:" plus a listed name passes. "sqlite:./main.db" is refused
  // although a file system would find the same file, and "main.db" because the prefix is missing.
  for (const char* path : {"sqlite:../x.db", "sqlite:/tmp/x.db", "sqlite:a/b.db", "sqlite:", "main.db",
                           "sqlite:main.db/", "sqlite:./main.db"}) {
    auto answer = call("load", {{"db", path}});
    EXPECT_FALSE(answer.ok) << path;
    EXPECT_NE(answer.value.get<std::string>().find("Invalid database path"), std::string::npos) << path;
  }
  EXPECT_FALSE(std::filesystem::exists(data_));  // nothing was created by a refused path
  EXPECT_FALSE(call("load", json::object()).ok);

  // The answer to a load is the path as it was sent, which the page uses again in its statements.
  auto loaded = call("load", {{"db", kMain}});
  ASSERT_TRUE(loaded.ok) << loaded.value;
  EXPECT_EQ(loaded.value, kMain);
  EXPECT_TRUE(std::filesystem::is_regular_file(data_ / "main.db"));
}

TEST_F(Service, StatementsNeedALoadedFileAndCloseEndsIt) {
  EXPECT_EQ(run("select", "SELECT 1").value, "Database sqlite:main.db is not loaded");
  ASSERT_TRUE(call("load", {{"db", kMain}}).ok);
  EXPECT_EQ(records_of(webshell::answer_value(run("select", "SELECT 1 AS one"))), json::array({{{"one", 1}}}));
  EXPECT_TRUE(call("close", {{"db", kMain}}).ok);
  EXPECT_FALSE(run("select", "SELECT 1").ok);
  // A second close fails like a statement does, because the first one has already made the file
  // count as not loaded.
  EXPECT_FALSE(call("close", {{"db", kMain}}).ok);
  webshell::Invocation invocation;
  webshell::Responder unused;
  // For a command it does not know, handle() returns false and leaves the responder alone, so an
  // empty one will do.
  EXPECT_FALSE(service_.handle("drop", invocation, unused));
}

TEST_F(Service, StatementsRunInArrivalOrder) {
  ASSERT_TRUE(call("load", {{"db", kMain}}).ok);
  ASSERT_TRUE(run("execute", "CREATE TABLE seq (n INTEGER)").ok);
  constexpr int kCount = 200;
  std::vector<int> answered;
  std::optional<Answer> last;
  // Sized before the loop, so no element moves while its statement waits, and all of them outlive
  // the last answer.
  std::vector<webshell::Invocation> invocations(kCount + 1);
  // All 201 calls are handed over before the main loop turns: 0 to 199 insert their own number,
  // and 200 reads them back.
  for (int i = 0; i <= kCount; ++i) {
    auto& invocation = invocations[static_cast<size_t>(i)];
    const bool final = i == kCount;
    invocation.args = {{"db", kMain},
                       {"query", final ? "SELECT group_concat(n) AS all_n FROM seq" : "INSERT INTO seq VALUES (?)"},
                       {"values", final ? json::array() : json::array({i})}};
    webshell::Responder responder([&answered, &last, i, final](Answer answer) {
      answered.push_back(i);
      if (final) last = std::move(answer);
    });
    service_.handle(final ? "select" : "execute", invocation, responder);
  }
  while (!last) g_main_context_iteration(nullptr, TRUE);
  // The scan reads the rows in the order of their insertion, so the text must be "0,1,2" and so on
  // up to 199; two swapped inserts would show.
  std::string expected;
  for (int i = 0; i < kCount; ++i) expected += (i ? "," : "") + std::to_string(i);
  EXPECT_EQ(records_of(webshell::answer_value(*last))[0]["all_n"], expected);
  // The loop above ends with the last call's answer. Finding 201 answers at that moment means none
  // was still outstanding, and the sorted list means none overtook another.
  ASSERT_EQ(answered.size(), static_cast<size_t>(kCount + 1));
  EXPECT_TRUE(std::is_sorted(answered.begin(), answered.end()));
}

TEST_F(Service, ANewPageRollsBackWhatThePreviousOneLeftOpen) {
  ASSERT_TRUE(call("load", {{"db", kMain}}).ok);
  ASSERT_TRUE(call("load", {{"db", "sqlite:other.db"}}).ok);
  ASSERT_TRUE(run("execute", "CREATE TABLE t (x)").ok);
  ASSERT_TRUE(run("execute", "BEGIN IMMEDIATE").ok);
  ASSERT_TRUE(run("execute", "INSERT INTO t VALUES (1)").ok);
  ASSERT_TRUE(run("execute", "PRAGMA foreign_keys = OFF").ok);
  ASSERT_TRUE(call("load", {{"db", kMain}}).ok);  // the same connection: the transaction stays open
  // SQLite refuses a BEGIN inside an open transaction, which proves that the second load neither
  // reopened the file nor ended the transaction.
  EXPECT_NE(run("execute", "BEGIN").value.dump().find("within a transaction"), std::string::npos);

  service_.page_replaced();
  // Works without a new load: the take-over keeps the file loaded. The table was created before
  // BEGIN and stays; only the inserted row is gone.
  EXPECT_EQ(records_of(webshell::answer_value(run("select", "SELECT COUNT(*) AS n FROM t")))[0]["n"], 0);
  EXPECT_EQ(records_of(webshell::answer_value(run("select", "PRAGMA foreign_keys")))[0]["foreign_keys"], 1);
  // Succeeds only if no transaction is open any more.
  EXPECT_TRUE(run("execute", "BEGIN").ok);
  EXPECT_TRUE(run("execute", "COMMIT").ok);
}

// Through the real executable: one page session, then a second that takes over.
TEST(SqlOverHttp, AnswersThroughTheLoopbackTransportAndTakeOverRollsBack) {
  using namespace testing_support;
  ServedHost host;
  const std::vector<std::string> headers = {"X-Velmora-Token: " + host.token(), "Origin: " + host.base_url(),
                                            "Content-Type: application/json"};
  // Each call opens a new page session and returns its id, which every later invoke has to carry.
  auto open_page = [&] {
    return json::parse(http_request("POST", host.base_url() + "/__velmora/session", headers).body)["page"];
  };
  // Answers the whole envelope, "ok" and "value", so that refusals can be checked as well as
  // results.
  auto invoke = [&](const json& page, const std::string& command, json args) {
    json request{{"cmd", "plugin:sql|" + command}, {"args", std::move(args)}, {"page", page}};
    return json::parse(http_request("POST", host.base_url() + "/__velmora/invoke", headers, request.dump()).body);
  };
  const std::string db = "sqlite:gestion_commercial.db";
  auto sql = [&](const json& page, const std::string& command, const std::string& query, json values = json::array()) {
    return invoke(page, command, {{"db", db}, {"query", query}, {"values", std::move(values)}});
  };

  const auto first = open_page();
  EXPECT_EQ(invoke(first, "load", {{"db", db}}), (json{{"ok", true}, {"value", db}}));
  EXPECT_TRUE(std::filesystem::is_regular_file(host.data_dir() / "gestion_commercial.db"));
  EXPECT_EQ(invoke(first, "load", {{"db", "sqlite:../x.db"}})["ok"], false);
  EXPECT_EQ(sql(first, "execute", "CREATE TABLE t (id INTEGER PRIMARY KEY, v)")["value"], json::array({0, 0}));
  // The braces make a list of one value, [0.1].
  EXPECT_EQ(sql(first, "execute", "INSERT INTO t (v) VALUES (?)", {0.1})["value"], json::array({1, 1}));
  EXPECT_EQ(sql(first, "execute", "BEGIN IMMEDIATE")["ok"], true);
  EXPECT_EQ(sql(first, "execute", "INSERT INTO t (v) VALUES ('left open')")["ok"], true);

  // Opening this session is what ends the first page's transaction; nothing has committed or
  // rolled it back.
  const auto second = open_page();
  EXPECT_EQ(sql(first, "select", "SELECT 1")["ok"], false);  // the earlier page is superseded
  EXPECT_EQ(invoke(second, "load", {{"db", db}})["ok"], true);
  // 0.1 was stored before BEGIN IMMEDIATE and remains, while 'left open' was inserted after it and
  // is gone.
  EXPECT_EQ(sql(second, "select", "SELECT v FROM t")["value"], json::parse(R"({"columns":["v"],"rows":[[0.1]]})"));
  auto refused = sql(second, "select", "SELECT missing FROM t");
  EXPECT_EQ(refused["ok"], false);
  EXPECT_NE(refused["value"].get<std::string>().find("no such column: missing"), std::string::npos);
}

}  // namespace
