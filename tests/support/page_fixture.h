#pragma once
// The frame of the page tests: a temporary program folder with its own RunningEngine, which the
// pages read through PageEngine(); "webteacher" probe templates that print what a page set; the
// current user's database and the system database seeded with SQL; the engine's clock, which is
// the pages' clock, fixed at will. Test thread only; set up before any rendering thread runs,
// and the pages' engine goes back to its default when the test ends.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/running_engine.h"
#include "core/text.h"
#include "core/user_database.h"
#include "db/record_set.h"
#include "pages/base/page_context_test_controls.h"
#include "pages/render_page.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

inline constexpr char kPageTestServerUrl[] = "http://api.pages.test/api/";
inline constexpr char kPageTestApiUrl[] = "http://ovt.pages.test/ovt/";

// The page text of a UTF-8 text spelled in a test, for pages that render in the ANSI code page.
inline std::string Ansi(const std::string& utf8) { return core::Utf8ToAnsi(utf8); }

// The encoding of a probe template: that of the page it stands for.
enum class ProbeEncoding { kAnsi, kUtf8 };

// A loop a probe prints: its name and the names of its rows' cells.
struct ProbeLoop {
  std::string name;
  std::vector<std::string> cells;
};

// The first line of every probe, in the probe's encoding, so that a test sees the template's
// own bytes come through unchanged.
inline std::string ProbeHeading(ProbeEncoding encoding) {
  const std::string heading = "<!-- 探针 -->\n";
  return encoding == ProbeEncoding::kUtf8 ? heading : core::Utf8ToAnsi(heading);
}

// The text of a probe template: ProbeHeading, then each variable V as "V=[value]\n" when it is
// set (to the empty text too) and nothing when it is unset, then each loop L as one "L{...}\n"
// per row, holding each cell C as "C=[value]\n" when the row sets it. A plain value runs a
// template loop once, an unset one never: that is how set and unset differ. A cell the row
// does not set falls back to a variable of the same name, as in any template.
inline std::string ProbeTemplate(const std::vector<std::string>& variables,
                                 const std::vector<ProbeLoop>& loops = {},
                                 ProbeEncoding encoding = ProbeEncoding::kAnsi) {
  const auto print = [](const std::string& name) {
    return "<TMPL_LOOP " + name + ">" + name + "=[<TMPL_VAR " + name + ">]</TMPL_LOOP>";
  };
  std::string text = ProbeHeading(encoding);
  for (const std::string& variable : variables) text += print(variable);
  for (const ProbeLoop& loop : loops) {
    text += "<TMPL_LOOP " + loop.name + ">" + loop.name + "{";
    for (const std::string& cell : loop.cells) text += print(cell);
    text += "}</TMPL_LOOP>";
  }
  return text;
}

// The variables a probe of plain variables printed, by name: what follows ProbeHeading, read as
// "V=[value]\n" pieces, a value ending at the first "]\n". An unset variable has no entry.
inline std::map<std::string, std::string> ProbeValues(const std::string& output) {
  std::map<std::string, std::string> values;
  size_t at = output.find('\n');
  at = at == std::string::npos ? output.size() : at + 1;
  while (at < output.size()) {
    const size_t open = output.find("=[", at);
    const size_t close = open == std::string::npos ? open : output.find("]\n", open + 2);
    if (close == std::string::npos) break;
    values[output.substr(at, open - at)] = output.substr(open + 2, close - open - 2);
    at = close + 2;
  }
  return values;
}

// The rows a probe printed for the loop name, each as the cells it printed by name (read as
// ProbeValues reads variables). A cell the row does not set has no entry.
inline std::vector<std::map<std::string, std::string>> ProbeLoopRows(const std::string& output,
                                                                     const std::string& name) {
  std::vector<std::map<std::string, std::string>> rows;
  const std::string opening = name + "{";
  for (size_t at = output.find(opening); at != std::string::npos; at = output.find(opening, at)) {
    at += opening.size();
    std::map<std::string, std::string> cells;
    while (at < output.size() && output[at] != '}') {
      const size_t open = output.find("=[", at);
      const size_t close = open == std::string::npos ? open : output.find("]\n", open + 2);
      if (close == std::string::npos) return rows;
      cells[output.substr(at, open - at)] = output.substr(open + 2, close - open - 2);
      at = close + 2;
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

class PageFixture : public ::testing::Test {
 protected:
  PageFixture() {
    engine_.configure(folder_.path(), kPageTestServerUrl, kPageTestApiUrl, "1.0.0");
    pages::SetPageEngineForTesting(&engine_);
  }
  ~PageFixture() override { pages::SetPageEngineForTesting(nullptr); }

  // The full path of the web application's template name.
  std::string templatePath(const std::string& name) const {
    return folder_.file("webteacher/" + name);
  }
  // Writes the template name with text; answers its full path.
  std::string writeTemplate(const std::string& name, const std::string& text) const {
    return folder_.write("webteacher/" + name, text);
  }
  // Writes the template name as a probe (ProbeTemplate); answers its full path.
  std::string writeProbe(const std::string& name, const std::vector<std::string>& variables,
                         const std::vector<ProbeLoop>& loops = {},
                         ProbeEncoding encoding = ProbeEncoding::kAnsi) const {
    return writeTemplate(name, ProbeTemplate(variables, loops, encoding));
  }
  // What RenderPage answers for the template name and query.
  std::string render(const std::string& name, const std::string& query = "") const {
    return pages::RenderPage(templatePath(name), query);
  }

  // Makes userId the current user and opens its database, created with the current schema.
  void openUserDatabase(int userId) {
    engine_.switchUser(userId);
    ASSERT_TRUE(engine_.openUserDatabase().isOpen());
  }
  // Runs sqlText, any number of statements, on the current user's database.
  void seed(const std::string& sqlText) {
    sql::RecordSet(engine_.openUserDatabase().getHandle()).query(sqlText);
  }
  // Runs sqlText, any number of statements, on the system database (opened and created with
  // the current schema on the first call).
  void seedSystem(const std::string& sqlText) {
    sql::Database& system = engine_.openSystemDatabase();
    ASSERT_TRUE(system.isOpen());
    sql::RecordSet(system.getHandle()).query(sqlText);
  }
  // Fixes the engine's clock (RunningEngine::localNow, which pages and natives read) at a
  // 14-digit local time (YYYYMMDDhhmmss).
  void setNow(const std::string& dateTime14) {
    int64_t seconds = 0;
    ASSERT_TRUE(core::ParseDateTime14(dateTime14, seconds));
    engine_.setLocalNow(seconds);
  }

  TempDir folder_;
  core::RunningEngine engine_;
};

}  // namespace testsupport
