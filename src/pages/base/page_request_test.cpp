#include "pages/base/page_request.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/running_engine.h"
#include "core/text.h"
#include "db/schema.h"
#include "db/sql_text.h"
#include "db/table.h"
#include "pages/base/compact_json.h"
#include "tests/support/page_fixture.h"

namespace pages {
namespace {

using testsupport::ProbeEncoding;

// "乗" is 0x81 0x5C in the ANSI code page: its second byte is the backslash.
constexpr char kBackslashCharacter[] = "乗";

// A page that shows what its request gives it, in the encoding it was made with: the remark of
// the task the query names (looked up by its text when "remark" is given), that remark as a
// JSON text, the engine's grade name and now.
class EncodingProbePage : public PageModel {
 public:
  EncodingProbePage(const std::string& path, PageEncoding encoding)
      : PageModel(path), encoding_(encoding) {}

  std::string render(const std::string& query) override {
    PageRequest request(*this, query, encoding_);
    request.param("GRADE") = request.ansiText(request.engine().getCurUserGradeName());
    request.param("UNNAMED") = request.text("[未命名]");
    request.readUser([&](sql::Handle db) {
      sql::Table remarks(db, "ovt_taskremark", sql::kOvtTaskRemark);
      const std::string wanted = request.queryText("remark");
      remarks.open(wanted.empty() ? "taskId == " + std::to_string(request.queryNumber("taskId"))
                                  : "content == " + sql::SqlTextLiteral(request.utf8(wanted)));
      const std::optional<PageRow> first = request.firstRow(remarks);
      if (!first) return;
      request.param("TASK_ID") = first->int32("taskId");
      request.param("REMARK") = first->text("content");
      rapidjson::Document json(rapidjson::kArrayType);
      const std::string stored = first->stored("content");
      json.PushBack(rapidjson::Value(stored.c_str(), json.GetAllocator()), json.GetAllocator());
      request.param("JSON") = request.text(CompactJson(json));
    });
    return request.output();
  }

 private:
  const PageEncoding encoding_;
};

class PageRequestTest : public testsupport::PageFixture {};

TEST_F(PageRequestTest, AnsiAndUtf8PagesGetTheSameTextsInTheirOwnEncodings) {
  const std::string remark = std::string(kBackslashCharacter) + "\"的\\评语";
  openUserDatabase(7);
  seed("insert into ovt_taskremark (taskId, content) values (5, " + sql::SqlTextLiteral(remark) +
       ");");
  engine_.setCurUserGradeName(core::Utf8ToAnsi("三年级"));
  ASSERT_NE(core::Utf8ToAnsi(kBackslashCharacter).find('\\'), std::string::npos);

  const std::string jsonUtf8 = "[\"" + std::string(kBackslashCharacter) + "\\\"的\\\\评语\"]";
  const struct {
    ProbeEncoding probe;
    PageEncoding page;
  } cases[] = {{ProbeEncoding::kAnsi, PageEncoding::kAnsi},
               {ProbeEncoding::kUtf8, PageEncoding::kUtf8}};
  for (const auto& c : cases) {
    const bool ansi = c.page == PageEncoding::kAnsi;
    SCOPED_TRACE(ansi ? "ANSI page" : "UTF-8 page");
    const auto encoded = [&](const std::string& utf8) {
      return ansi ? core::Utf8ToAnsi(utf8) : utf8;
    };
    EncodingProbePage page(
        writeProbe("probe.tpl", {"GRADE", "UNNAMED", "TASK_ID", "REMARK", "JSON"}, {}, c.probe),
        c.page);
    const std::string expected = testsupport::ProbeHeading(c.probe) + "GRADE=[" +
                                 encoded("三年级") + "]\nUNNAMED=[" + encoded("[未命名]") +
                                 "]\nTASK_ID=[5]\nREMARK=[" + encoded(remark) + "]\nJSON=[" +
                                 encoded(jsonUtf8) + "]\n";
    EXPECT_EQ(page.render("taskId=5"), expected);
    // The page's own text goes back into SQL as UTF-8 and finds the row.
    EXPECT_EQ(page.render("remark=" + encoded(remark)), expected);
  }
}

// A page that shows now() as a 14-digit local time.
class ClockProbePage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override {
    PageRequest request(*this, query);
    request.param("NOW") = core::LocalDateTime14(request.now());
    return request.output();
  }
};

TEST_F(PageRequestTest, PagesAndNativesReadTheEngineClock) {
  ClockProbePage page(writeProbe("clock.tpl", {"NOW"}));
  openUserDatabase(7);
  seed(
      "insert into ovt_tasklist (taskId, ftime, etime, isSubmit) "
      "values (1, '20240301000000', '20240307120000', 0);");
  const struct {
    const char* now;
    int open;
    int overdue;
  } cases[] = {{"20240307120000", 1, 0}, {"20240307120001", 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    setNow(c.now);
    EXPECT_EQ(page.render(""),
              testsupport::ProbeHeading(ProbeEncoding::kAnsi) + "NOW=[" + c.now + "]\n");
    int open = -1;
    int overdue = -1;
    ASSERT_TRUE(engine_.getTaskCounts(open, overdue));
    EXPECT_EQ(open, c.open);
    EXPECT_EQ(overdue, c.overdue);
  }
}

// A page that reads its notices the way the pages do: a title with a stated default, the
// number of notices in a loop, and the number of system book rows. With "strict=1" it answers
// the empty text when a read failed, as pages that give up on a database error do.
class DatabaseProbePage : public PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override {
    PageRequest request(*this, query);
    const std::string title = request.userValue("(none)", [&](sql::Handle db) {
      sql::Table notices(db, "ovt_noticelist", sql::kOvtNoticeList);
      notices.open("isDel == 0", "msgId DESC");
      const std::optional<PageRow> first = request.firstRow(notices);
      return first ? first->text("title") : std::string("(no row)");
    });
    request.param("TITLE") = title;
    const DbRead read = request.readUser([&](sql::Handle db) {
      sql::Table notices(db, "ovt_noticelist", sql::kOvtNoticeList);
      notices.open();
      tmpl::Rows rows;
      for (const PageRow& row : request.rows(notices)) {
        tmpl::Row cells;
        cells["ID"] = row.int32("msgId");
        cells["NUM"] = row.index() + 1;
        rows.push_back(cells);
      }
      request.param("NOTICES") = rows;
    });
    request.param("USER_READ") = static_cast<int>(read);
    request.param("BOOKS") = request.systemValue(-1, [&](sql::Handle db) {
      sql::Table books(db, "ovt_wordExBookCatalog", sql::kOvtWordExBookCatalog);
      books.open();
      return books.recordCount();
    });
    if (request.queryNumber("strict") == 1 && request.databaseFailed()) return "";
    return request.output();
  }
};

TEST_F(PageRequestTest, ReadsAnswerTheirDefaultsWithoutAUserAndWhenATableIsMissing) {
  DatabaseProbePage page(
      writeProbe("db.tpl", {"TITLE", "USER_READ", "BOOKS"}, {{"NOTICES", {"ID", "NUM"}}}));
  seedSystem("insert into ovt_wordExBookCatalog (bookId, bookName) values (1, 'a'), (2, 'b');");
  const std::string heading = testsupport::ProbeHeading(ProbeEncoding::kAnsi);
  const std::string notRead = std::to_string(static_cast<int>(DbRead::kNotOpen));
  const std::string done = std::to_string(static_cast<int>(DbRead::kDone));
  const std::string failed = std::to_string(static_cast<int>(DbRead::kFailed));

  // Nobody logged in: the user reads do not run, which is no failure.
  EXPECT_EQ(page.render("strict=1"),
            heading + "TITLE=[(none)]\nUSER_READ=[" + notRead + "]\nBOOKS=[2]\n");

  openUserDatabase(7);
  seed(
      "insert into ovt_noticelist (msgId, title, isDel) values (3, 'old', 0), (4, 'new', 0), "
      "(5, 'gone', 1);");
  EXPECT_EQ(
      page.render("strict=1"),
      heading + "TITLE=[new]\nUSER_READ=[" + done + "]\nBOOKS=[2]\n" +
          "NOTICES{ID=[3]\nNUM=[1]\n}\nNOTICES{ID=[4]\nNUM=[2]\n}\nNOTICES{ID=[5]\nNUM=[3]\n}\n");

  // The table is gone: both reads fail, the first failure alone is written out, and the page
  // renders with its defaults unless it gives up on a failed read.
  seed("drop table ovt_noticelist;");
  testing::internal::CaptureStderr();
  EXPECT_EQ(page.render(""), heading + "TITLE=[(none)]\nUSER_READ=[" + failed + "]\nBOOKS=[2]\n");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("db.tpl"), std::string::npos) << log;
  EXPECT_NE(log.find("no such table: ovt_noticelist"), std::string::npos) << log;
  EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
  EXPECT_EQ(page.render("strict=1"), "");
}

TEST_F(PageRequestTest, SystemReadsAnswerTheirDefaultWhenTheDatabaseCannotOpen) {
  DatabaseProbePage page(writeProbe("db.tpl", {"BOOKS"}));
  engine_.configure(folder_.file("no/such/folder"), testsupport::kPageTestServerUrl,
                    testsupport::kPageTestApiUrl, "1.0.0");
  EXPECT_EQ(page.render("strict=1"),
            testsupport::ProbeHeading(ProbeEncoding::kAnsi) + "BOOKS=[-1]\n");
}

TEST_F(PageRequestTest, RowsReadNullAndMissingColumnsAsEmptyValues) {
  openUserDatabase(7);
  seed(
      "insert into ovt_noticelist (msgId, title, content, type, isRead) values "
      "(4294967301, '" +
      std::string(kBackslashCharacter) + "', NULL, NULL, 'true');");
  sql::Table notices(engine_.openUserDatabase().getHandle(), "ovt_noticelist", sql::kOvtNoticeList);
  notices.open();
  ASSERT_EQ(notices.recordCount(), 1);
  const PageRow ansi(*notices.getRecord(0), PageEncoding::kAnsi, 0);
  const PageRow utf8(*notices.getRecord(0), PageEncoding::kUtf8, 0);

  EXPECT_EQ(ansi.integer("msgId"), INT64_C(4294967301));
  EXPECT_EQ(ansi.int32("msgId"), 5);  // the low 32 bits
  EXPECT_EQ(ansi.text("title"), core::Utf8ToAnsi(kBackslashCharacter));
  EXPECT_EQ(utf8.text("title"), kBackslashCharacter);
  EXPECT_EQ(ansi.stored("title"), kBackslashCharacter);
  EXPECT_FALSE(ansi.flag("isRead"));  // only "1" is true
  for (const char* column : {"content", "type", "noSuchColumn"}) {
    SCOPED_TRACE(column);
    EXPECT_TRUE(ansi.isNull(column));
    EXPECT_EQ(ansi.text(column), "");
    EXPECT_EQ(ansi.integer(column), 0);
    EXPECT_EQ(ansi.real(column), 0.0);
    EXPECT_FALSE(ansi.flag(column));
  }
  EXPECT_FALSE(ansi.isNull("title"));
}

}  // namespace
}  // namespace pages
