// Pages rendered through PageRequest, each beside the reading and parsing of its template file
// alone (tmpl::LoadProgram, which every render repeats), to tell how much of a render that is:
//   - the page tests' probe template rendered by the start page through RenderPage;
//   - a typical list page: 12 KB of markup, 20 values and 30 rows read from the user database;
//   - a page with a 1,000-row loop filled from memory, beside ctemplate filling and expanding
//     the same template (its parse stays cached), with the time ratio printed (goal <= 1.0);
//   - the shuffled dictation page (dictation_level2.tpl) of a unit of 200,000 words beside the
//     unit's dictation frame (dictation_ifm.tpl), which reads the same list.xml and writes the
//     same words unshuffled, with the time ratio printed (goal <= 1.5).
// Every output is checked against the expected text first.

#include <benchmark/benchmark.h>
#include <ctemplate/template.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "best_time_reporter.h"
#include "core/running_engine.h"
#include "core/user_database.h"
#include "db/record_set.h"
#include "db/schema.h"
#include "db/table.h"
#include "pages/base/page_context_test_controls.h"
#include "pages/base/page_request.h"
#include "pages/render_page.h"
#include "pages/tmpl/template_program.h"
#include "temp_folder.h"
#include "tests/support/page_fixture.h"
#include "tests/support/word_package_fixture.h"

namespace {

constexpr int kLoopRows = 1000;
constexpr int kTypicalRows = 30;
constexpr int kDictationWords = 200000;
constexpr int kDictationUnitId = 4321;

// ---- The page with a 1,000-row loop

const char kLoopTemplate[] =
    "<table class=\"results\">\n"
    "<TMPL_LOOP RESULT_INFO><tr class=\"<TMPL_IF NEW>new<TMPL_ELSE>old</TMPL_IF>\">"
    "<td><TMPL_VAR RESULT_NO></td><td><TMPL_VAR RESULT_CONTENT ESCAPE=HTML></td>"
    "<td><TMPL_VAR RESULT_UNIT></td><td><TMPL_VAR RESULT_DATE></td>"
    "<td><TMPL_VAR RESULT_SCORE></td></tr></TMPL_LOOP></table>\n";

// Our loop ends every row with a line break; here the section body does.
const char kLoopReference[] =
    "<table class=\"results\">\n"
    "{{#RESULT_INFO}}<tr class=\"{{#NEW}}new{{/NEW}}{{#OLD}}old{{/OLD}}\">"
    "<td>{{RESULT_NO}}</td><td>{{RESULT_CONTENT:h}}</td>"
    "<td>{{RESULT_UNIT}}</td><td>{{RESULT_DATE}}</td>"
    "<td>{{RESULT_SCORE}}</td></tr>\n{{/RESULT_INFO}}</table>\n";

struct Result {
  std::string content;  // holds characters that HTML escapes
  std::string escapedContent;
  std::string unit;
  std::string date;
  std::string score;
  bool isNew;
};

const std::vector<Result>& Results() {
  static const std::vector<Result> results = [] {
    std::vector<Result> all;
    for (int i = 0; i < kLoopRows; ++i) {
      const std::string n = std::to_string(i);
      all.push_back({"Unit <" + n + "> & text", "Unit &lt;" + n + "&gt; &amp; text",
                     "Lesson " + n + " [reading]",
                     "2024-03-0" + std::to_string(1 + i % 9) + " 08:30",
                     std::to_string(60 + i % 40) + ".5", i % 4 == 0});
    }
    return all;
  }();
  return results;
}

std::string LoopExpected() {
  std::string text = "<table class=\"results\">\n";
  int no = 0;
  for (const Result& r : Results()) {
    text += std::string("<tr class=\"") + (r.isNew ? "new" : "old") + "\"><td>" +
            std::to_string(++no) + "</td><td>" + r.escapedContent + "</td><td>" + r.unit +
            "</td><td>" + r.date + "</td><td>" + r.score + "</td></tr>\n";
  }
  return text + "</table>\n";
}

// A page that fills its loop from memory the way a list page fills it from its rows.
class LoopPage : public pages::PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override {
    pages::PageRequest request(*this, query);
    tmpl::Rows rows;
    tmpl::Row row;
    int no = 0;
    for (const Result& r : Results()) {
      row["NEW"] = r.isNew;
      row["RESULT_NO"] = ++no;
      row["RESULT_CONTENT"] = r.content;
      row["RESULT_UNIT"] = r.unit;
      row["RESULT_DATE"] = r.date;
      row["RESULT_SCORE"] = r.score;
      rows.push_back(row);
    }
    request.param("RESULT_INFO") = rows;
    return request.output();
  }
};

std::string ReferenceLoop() {
  ctemplate::TemplateDictionary dict("page");
  int no = 0;
  for (const Result& r : Results()) {
    ctemplate::TemplateDictionary* row = dict.AddSectionDictionary("RESULT_INFO");
    row->ShowSection(r.isNew ? "NEW" : "OLD");
    row->SetIntValue("RESULT_NO", ++no);
    row->SetValue("RESULT_CONTENT", r.content);
    row->SetValue("RESULT_UNIT", r.unit);
    row->SetValue("RESULT_DATE", r.date);
    row->SetValue("RESULT_SCORE", r.score);
  }
  std::string out;
  ctemplate::ExpandTemplate("loop", ctemplate::DO_NOT_STRIP, &dict, &out);
  return out;
}

// ---- The typical list page

// About the size of a page of the web application: head, styles, navigation, the page's
// values, a loop and its scripts.
std::string TypicalTemplate() {
  std::string text =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"gbk\">\n<title>results</title>\n";
  for (int i = 0; i < 10; ++i) {
    text += "<link rel=\"stylesheet\" href=\"css/page" + std::to_string(i) + ".css\">\n";
    text += "<script src=\"js/lib" + std::to_string(i) + ".js\"></script>\n";
  }
  text += "<style>\n";
  for (int i = 0; i < 40; ++i) {
    text += ".item" + std::to_string(i) + " { margin: 0 4px; padding: 2px; color: #333; }\n";
  }
  text += "</style>\n</head>\n<body>\n<ul class=\"nav\">\n";
  for (int i = 0; i < 20; ++i) {
    text += "<li class=\"item" + std::to_string(i) + "\"><a href=\"javascript:go(" +
            std::to_string(i) + ")\">entry " + std::to_string(i) + "</a></li>\n";
  }
  text += "</ul>\n<div class=\"chart\">\n";
  for (int day = 1; day <= 7; ++day) {
    const std::string d = std::to_string(day);
    text += "<div class=\"day\"><span><TMPL_VAR DAY" + d + "_DATE></span><span><TMPL_VAR DAY" + d +
            "_NUM></span><span><TMPL_VAR DAY" + d + "_SCORE></span></div>\n";
  }
  text +=
      "</div>\n<TMPL_IF HAS_TRAIN_RECORD><p>records</p><TMPL_ELSE><p>none</p></TMPL_IF>\n"
      "<table>\n<TMPL_LOOP RESULT_INFO><tr><td><TMPL_VAR RESULT_NO></td>"
      "<td><TMPL_VAR RESULT_CONTENT ESCAPE=HTML></td><td><TMPL_VAR RESULT_UNIT></td>"
      "<td><TMPL_VAR RESULT_DATE></td><td><TMPL_VAR RESULT_SCORE></td></tr></TMPL_LOOP>\n"
      "</table>\n<script>\n";
  while (text.size() < 12 * 1024) {
    text += "function show" + std::to_string(text.size()) +
            "(id) { var e = document.getElementById(id); if (e) { e.style.display = 'block'; } }\n";
  }
  return text + "</script>\n</body>\n</html>\n";
}

// A list page as the pages are written: seven day values, then its rows read from the user
// database.
class TypicalPage : public pages::PageModel {
 public:
  using PageModel::PageModel;
  std::string render(const std::string& query) override {
    pages::PageRequest request(*this, query);
    for (int day = 1; day <= 7; ++day) {
      const std::string d = std::to_string(day);
      request.param("DAY" + d + "_NUM") = day;
      request.param("DAY" + d + "_SCORE") = "80.5";
      request.param("DAY" + d + "_DATE") = request.text(d + "月" + d + "日");
    }
    request.param("HAS_TRAIN_RECORD") = true;
    request.readUser([&](sql::Handle db) {
      sql::Table results(db, "ovt_resultlist", sql::kOvtResultList);
      if (!results.exists()) return;
      results.query(
          "select * from ovt_resultlist where objId == 0 AND fraction > 0 order by taskTime DESC "
          "limit 2000");
      tmpl::Rows rows;
      tmpl::Row cells;
      for (const pages::PageRow& row : request.rows(results)) {
        cells["RESULT_NO"] = row.index() + 1;
        cells["RESULT_CONTENT"] = row.text("resultUuid");
        cells["RESULT_UNIT"] = row.integer("unitId");
        cells["RESULT_DATE"] = row.text("taskTime");
        cells["RESULT_SCORE"] = row.real("fraction");
        rows.push_back(cells);
      }
      request.param("RESULT_INFO") = rows;
    });
    return request.output();
  }
};

// ---- The dictation pages of one large word unit

// The list.xml of kDictationWords words, item ids from 1.
std::string DictationListXml() {
  std::vector<std::string> texts;
  texts.reserve(static_cast<size_t>(kDictationWords) * 3);
  std::vector<testsupport::WordEntry> words;
  words.reserve(kDictationWords);
  for (int i = 1; i <= kDictationWords; ++i) {
    const std::string n = std::to_string(i);
    texts.push_back(n);
    texts.push_back("word" + n);
    texts.push_back("a" + n + ".mp3");
  }
  for (size_t i = 0; i < texts.size(); i += 3) {
    words.push_back({texts[i].c_str(), texts[i + 1].c_str(), "[w]", "词", texts[i + 2].c_str()});
  }
  return testsupport::WordListXml(words);
}

// The dictation query both pages get.
const std::string& DictationQuery() {
  static const std::string query = "unitId=" + std::to_string(kDictationUnitId) + "&unitType=0";
  return query;
}

// ---- Setup shared by the benchmarks

struct Setup {
  bench::Folder folder;
  core::RunningEngine engine;
  std::string probePath;
  std::string typicalPath;
  std::string loopPath;
  std::string dictationPath;
  std::string shuffledPath;

  Setup() {
    engine.configure(folder.path(), "http://api.bench.test/", "http://ovt.bench.test/", "1.0.0");
    pages::SetPageEngineForTesting(&engine);
    engine.switchUser(7);
    std::string rows =
        "insert into ovt_resultlist (resultUuid, objId, unitId, type, actionType, fraction, "
        "taskTime, isLocalOnly, isReady, state, fileNo) values ";
    for (int i = 0; i < kTypicalRows; ++i) {
      rows += std::string(i == 0 ? "" : ", ") + "('uuid-" + std::to_string(i) + "', 0, " +
              std::to_string(100 + i) + ", 1, 1, 85.5, '202403071200" + std::to_string(10 + i) +
              "', 0, 1, 0, 0)";
    }
    sql::RecordSet(engine.openUserDatabase().getHandle()).query(rows + ";");
    std::filesystem::create_directories(folder.file("webteacher"));
    probePath = write("webteacher/main_center.tpl",
                      testsupport::ProbeTemplate({"SESSION_KEY", "USER_NAME"},
                                                 {{"RESULT_INFO", {"RESULT_NO", "RESULT_UNIT"}}}));
    typicalPath = write("webteacher/typical.tpl", TypicalTemplate());
    loopPath = write("webteacher/loop.tpl", kLoopTemplate);
    ctemplate::StringToTemplateCache("loop", kLoopReference, ctemplate::DO_NOT_STRIP);
    std::filesystem::create_directories(
        folder.file("unit_zip_dl/0/" + std::to_string(kDictationUnitId)));
    write("unit_zip_dl/0/" + std::to_string(kDictationUnitId) + "/list.xml", DictationListXml());
    dictationPath = write("webteacher/dictation_ifm.tpl",
                          testsupport::ProbeTemplate({"UNIT_ID", "LESSON_NO", "LIST_XMLDATA"},
                                                     {{"WORD_INFO", {"WORD_ID", "WORD_CONTENT"}}}));
    shuffledPath = write("webteacher/dictation_level2.tpl",
                         testsupport::ProbeTemplate({"LESSON_NO", "LIST_XMLDATA"}));
  }
  ~Setup() { pages::SetPageEngineForTesting(nullptr); }

  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(folder.file(name), std::ios::binary) << text;
    return folder.file(name);
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void BM_ProbeRenderPage(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(pages::RenderPage(Shared().probePath, "a=1"));
}
void BM_ProbeLoad(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tmpl::LoadProgram(Shared().probePath));
}
void BM_TypicalPage(benchmark::State& state) {
  TypicalPage page(Shared().typicalPath);
  for (auto _ : state) benchmark::DoNotOptimize(page.render("a=1"));
}
void BM_TypicalLoad(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tmpl::LoadProgram(Shared().typicalPath));
}
void BM_LoopPage(benchmark::State& state) {
  LoopPage page(Shared().loopPath);
  for (auto _ : state) benchmark::DoNotOptimize(page.render(""));
}
void BM_LoopLoad(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tmpl::LoadProgram(Shared().loopPath));
}
void BM_LoopCtemplate(benchmark::State& state) {
  Shared();
  for (auto _ : state) benchmark::DoNotOptimize(ReferenceLoop());
}

void BM_DictationPage(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(pages::RenderPage(Shared().dictationPath, DictationQuery()));
  }
}
void BM_ShuffledDictationPage(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(pages::RenderPage(Shared().shuffledPath, DictationQuery()));
  }
}

BENCHMARK(BM_ProbeRenderPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProbeLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypicalPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypicalLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoopPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoopLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoopCtemplate)->Unit(benchmark::kMicrosecond);
// Renders of a second and more: one each per repetition.
BENCHMARK(BM_DictationPage)->Unit(benchmark::kMicrosecond)->Iterations(1);
BENCHMARK(BM_ShuffledDictationPage)->Unit(benchmark::kMicrosecond)->Iterations(1);

// Both renders must give the expected texts before any time counts.
bool OutputsAreRight() {
  Setup& setup = Shared();
  const std::string probe = pages::RenderPage(setup.probePath, "a=1");
  // The start page sets the session key alone; no user name without a login.
  const bool probeOk = probe == testsupport::ProbeHeading(testsupport::ProbeEncoding::kAnsi) +
                                    "SESSION_KEY=[" + std::to_string(setup.engine.getSessionKey()) +
                                    "]\n";
  TypicalPage typical(setup.typicalPath);
  const std::string typicalText = typical.render("");
  const bool typicalOk = typicalText.find("uuid-29") != std::string::npos &&
                         typicalText.find("<TMPL_") == std::string::npos;
  LoopPage loop(setup.loopPath);
  const std::string expected = LoopExpected();
  const bool loopOk = loop.render("") == expected;
  const bool referenceOk = ReferenceLoop() == expected;
  std::printf(
      "output check: probe %s, typical page %s (%zu bytes), 1,000-row page %s, "
      "ctemplate %s (%zu bytes)\n",
      probeOk ? "right" : "WRONG", typicalOk ? "right" : "WRONG", typicalText.size(),
      loopOk ? "right" : "WRONG", referenceOk ? "right" : "WRONG", expected.size());
  return probeOk && typicalOk && loopOk && referenceOk;
}

// The ids of every "itemId" member of json, in order.
std::vector<int> ItemIds(const std::string& json) {
  std::vector<int> ids;
  const std::string key = "\"itemId\":";
  for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
    at += key.size();
    ids.push_back(std::atoi(json.c_str() + at));
  }
  return ids;
}

// Both dictation pages must list every word of the unit, the frame in file order and the
// shuffled page each word once, before any time counts.
bool DictationOutputsAreRight() {
  Setup& setup = Shared();
  const std::string frame = pages::RenderPage(setup.dictationPath, DictationQuery());
  const std::string shuffled = pages::RenderPage(setup.shuffledPath, DictationQuery());
  std::vector<int> frameIds = ItemIds(frame.substr(0, frame.find("WORD_INFO{")));
  std::vector<int> shuffledIds = ItemIds(shuffled);
  const bool inFileOrder = std::is_sorted(frameIds.begin(), frameIds.end());
  std::sort(shuffledIds.begin(), shuffledIds.end());
  std::vector<int> all(kDictationWords);
  for (int i = 0; i < kDictationWords; ++i) all[static_cast<size_t>(i)] = i + 1;
  const bool frameOk = inFileOrder && frameIds == all &&
                       frame.find("WORD_INFO{WORD_ID=[200000]") != std::string::npos;
  const bool shuffledOk = shuffledIds == all;
  std::printf(
      "output check: dictation frame %s (%zu bytes), shuffled dictation page %s (%zu bytes)\n",
      frameOk ? "right" : "WRONG", frame.size(), shuffledOk ? "right" : "WRONG", shuffled.size());
  return frameOk && shuffledOk;
}

// Best times are in the benchmarks' unit, microseconds.
void PrintShare(const bench::BestTimeReporter& reporter, const char* what, const char* render,
                const char* load) {
  const double total = reporter.best(render);
  const double part = reporter.best(load);
  if (total <= 0) return;
  std::printf("%s: reading and parsing %.1f us of a %.1f us render (%.0f%%)\n", what, part, total,
              100 * part / total);
}

}  // namespace

int main(int argc, char** argv) {
  if (!OutputsAreRight()) return 1;
  if (!DictationOutputsAreRight()) return 1;
  // Repetitions run in random order, so that a busy spell of the machine falls on every case
  // alike; flags given on the command line come later and win.
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=10";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, {repetitions, interleave});
  return bench::RunAndReport(
      static_cast<int>(args.size()), args.data(), [](const bench::BestTimeReporter& reporter) {
        PrintShare(reporter, "probe page through RenderPage", "BM_ProbeRenderPage", "BM_ProbeLoad");
        PrintShare(reporter, "typical list page", "BM_TypicalPage", "BM_TypicalLoad");
        PrintShare(reporter, "1,000-row page", "BM_LoopPage", "BM_LoopLoad");
        const double ours = reporter.best("BM_LoopPage");
        const double reference = reporter.best("BM_LoopCtemplate");
        if (ours > 0 && reference > 0) {
          std::printf(
              "1,000-row page: ours/ctemplate = %.2f (best %.1f us / %.1f us; goal <= 1.0: %s)\n",
              ours / reference, ours, reference, ours <= reference ? "met" : "missed");
        }
        const double shuffled = reporter.best("BM_ShuffledDictationPage");
        const double frame = reporter.best("BM_DictationPage");
        if (shuffled > 0 && frame > 0) {
          std::printf(
              "200,000-word dictation unit: shuffled page/frame = %.2f (best %.1f ms / %.1f ms; "
              "goal <= 1.5: %s)\n",
              shuffled / frame, shuffled / 1000, frame / 1000,
              shuffled <= 1.5 * frame ? "met" : "missed");
        }
      });
}
