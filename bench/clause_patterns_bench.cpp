// Clause patterns from a package, searched under their counted-work budgets:
//   - each hostile pattern alone, formatted as one clause (goal: within 20 ms each);
//   - a reading unit of 1,000 hostile clauses rendered through the inner-template entry
//     (goal: within 2 s), beside an ordinary unit of the same size;
//   - the ordinary unit's patterns searched with core::BoundedRegex beside std::regex on the
//     same patterns and texts, with the time ratio printed (goal <= 1.5).
// Every output is checked first: hostile clauses show their plain content, ordinary ones align.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "best_time_reporter.h"
#include "core/bounded_regex.h"
#include "core/text.h"
#include "pages/training/inner_template_formatter.h"
#include "temp_folder.h"
#include "tests/support/reading_package_fixture.h"
#include "tests/support/repeated_runs.h"

namespace {

constexpr int kClauses = 1000;
constexpr double kHostileGoalMs = 20;
constexpr double kHostileUnitGoalMs = 2000;
constexpr double kOrdinaryGoal = 1.5;

// count bytes of fill, then end, repeated up to the formatter's limit.
std::string Runs(size_t count, char fill, const std::string& end) {
  return testsupport::RepeatedRuns(count, fill, end, pages::kMaxPatternBytes);
}

// A clause: its content and content pattern, the item text and data pattern.
struct Clause {
  std::string content;
  std::string contentPattern;
  std::string itemText;
  std::string dataPattern;
};

const std::vector<Clause>& HostileClauses() {
  static const std::vector<Clause> clauses = {
      {Runs(24, 'a', "!"), "(a|aa)*[cd]", "X", "(X)"},
      {"a", "(a)", std::string(50, 'a') + "!", "(?:a*){8000}[bc]"},
      {Runs(800, 'a', ""), "a*a*(?=[^!]*!)[cd]", "X", "(X)"},
  };
  return clauses;
}

// Ordinary clauses (ANSI, GBK): groups of words, optional parts, alternatives, classes,
// back-references, a sentence with Chinese characters.
const std::vector<Clause>& OrdinaryClauses() {
  static const std::vector<Clause> clauses = {
      {"I don't know what you mean, Tom.", "(don't)", "I DO NOT KNOW WHAT YOU MEAN TOM",
       "(DO NOT)"},
      {"We gonna win the game today.", "(?:so )?(gonna)", "WE GOING TO WIN THE GAME TODAY",
       "(?:WE )(G.+?O) WIN"},
      {"He's 12 now, you know.", "(He's) ([0-9]+)", "HE IS TWELVE NOW YOU KNOW", "(HE IS) (\\S+)"},
      {"I won't go there again.", "(can't|won't)", "I WILL NOT GO THERE AGAIN",
       "(CAN NOT|WILL NOT)"},
      {"It is so so good, \xC4\xE3\xBA\xC3.", "(so) \\1", "IT IS SO SO GOOD",
       "([A-Z]+ [A-Z]+) GOOD"},
  };
  return clauses;
}

std::string Xml(const std::string& text) {
  std::string xml;
  for (char c : text) {
    if (c == '&') {
      xml += "&amp;";
    } else if (c == '<') {
      xml += "&lt;";
    } else if (c == '\'') {
      xml += "&apos;";
    } else {
      xml += c;
    }
  }
  return xml;
}

struct Setup {
  bench::Folder folder;
  std::string tpl;

  Setup() {
    tpl = folder.file("webteacher/pop_reading_ifm_inner.fmt");
    std::filesystem::create_directories(folder.file("webteacher"));
    std::ofstream(tpl) << "<TMPL_LOOP CLAUSE_INFO><TMPL_VAR CLAUSE_CONTENT></TMPL_LOOP>";
    writeUnit(1, HostileClauses());
    writeUnit(2, OrdinaryClauses());
  }

  // Reading unit unitId of kClauses clauses taken in turn from kinds, and the whole passage.
  void writeUnit(int unitId, const std::vector<Clause>& kinds) const {
    std::vector<testsupport::ReadingClause> items;
    std::vector<std::string> texts;
    for (int i = 0; i <= kClauses; ++i) {
      const Clause& c = kinds[static_cast<size_t>(i) % kinds.size()];
      // list.xml is UTF-8; the formatter reads it back in the ANSI code page.
      items.push_back({i, Xml(core::AnsiToUtf8(c.content)), "",
                       "<tpl_cnt>" + Xml(c.contentPattern) + "</tpl_cnt><tpl_dat>" +
                           Xml(c.dataPattern) + "</tpl_dat>"});
      texts.push_back(c.itemText);
    }
    if (!testsupport::WriteReadingPackage(folder.file("unit_zip_dl/1/" + std::to_string(unitId)),
                                          items, texts)) {
      std::abort();
    }
  }
};

const Setup& TheSetup() {
  static const Setup setup;
  return setup;
}

// The hostile clauses by name, in the order of HostileClauses.
const char* const kHostileNames[] = {"alternatives", "repeated_group", "look_ahead"};

void BM_HostileClause(benchmark::State& state, size_t index) {
  const Clause& c = HostileClauses()[index];
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        pages::FormatInnerTplHtml(c.content, c.contentPattern, c.itemText, c.dataPattern));
  }
}
BENCHMARK_CAPTURE(BM_HostileClause, alternatives, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_HostileClause, repeated_group, 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_HostileClause, look_ahead, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HostileUnit(benchmark::State& state) {
  const Setup& setup = TheSetup();
  for (auto _ : state) {
    benchmark::DoNotOptimize(pages::RenderInnerTplFmtHtml(setup.tpl, setup.folder.path(), 1, 1));
  }
}
BENCHMARK(BM_HostileUnit)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_OrdinaryUnit(benchmark::State& state) {
  const Setup& setup = TheSetup();
  for (auto _ : state) {
    benchmark::DoNotOptimize(pages::RenderInnerTplFmtHtml(setup.tpl, setup.folder.path(), 2, 1));
  }
}
BENCHMARK(BM_OrdinaryUnit)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The ordinary unit's searches: both patterns of each of its clauses, compiled and searched.
void BM_OrdinarySearchesOurs(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kClauses; ++i) {
      const Clause& c = OrdinaryClauses()[static_cast<size_t>(i) % OrdinaryClauses().size()];
      std::vector<core::BoundedRegex::Group> groups;
      core::MatchBudget budget(pages::kRenderMatchWork);
      core::BoundedRegex(c.contentPattern).search(c.content, &groups, &budget);
      core::BoundedRegex(c.dataPattern).search(c.itemText, &groups, &budget);
      benchmark::DoNotOptimize(groups);
    }
  }
}
BENCHMARK(BM_OrdinarySearchesOurs)->Unit(benchmark::kMillisecond);

void BM_OrdinarySearchesStdRegex(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kClauses; ++i) {
      const Clause& c = OrdinaryClauses()[static_cast<size_t>(i) % OrdinaryClauses().size()];
      std::smatch match;
      std::regex_search(c.content, match, std::regex(c.contentPattern));
      std::regex_search(c.itemText, match, std::regex(c.dataPattern));
      benchmark::DoNotOptimize(match);
    }
  }
}
BENCHMARK(BM_OrdinarySearchesStdRegex)->Unit(benchmark::kMillisecond);

// Hostile clauses show their plain content; ordinary ones align as std::regex's groups say.
bool OutputsAreRight() {
  for (const Clause& c : HostileClauses()) {
    if (!pages::FormatInnerTplHtml(c.content, c.contentPattern, c.itemText, c.dataPattern)
             .empty()) {
      std::fprintf(stderr, "a hostile clause was aligned: %s\n", c.contentPattern.c_str());
      return false;
    }
  }
  for (const Clause& c : OrdinaryClauses()) {
    if (pages::FormatInnerTplHtml(c.content, c.contentPattern, c.itemText, c.dataPattern).empty()) {
      std::fprintf(stderr, "an ordinary clause was not aligned: %s\n", c.contentPattern.c_str());
      return false;
    }
  }
  const Setup& setup = TheSetup();
  const std::string hostile = pages::RenderInnerTplFmtHtml(setup.tpl, setup.folder.path(), 1, 1);
  if (hostile.find("<span") != std::string::npos) {
    std::fprintf(stderr, "the hostile unit shows a formatted clause\n");
    return false;
  }
  const std::string ordinary = pages::RenderInnerTplFmtHtml(setup.tpl, setup.folder.path(), 2, 1);
  if (ordinary.find("don't know") != std::string::npos) {
    std::fprintf(stderr, "the ordinary unit shows a plain clause\n");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!OutputsAreRight()) return 1;
  return bench::RunAndReport(argc, argv, [](const bench::BestTimeReporter& reporter) {
    for (size_t i = 0; i < 3; ++i) {
      const double ms = reporter.best(std::string("BM_HostileClause/") + kHostileNames[i]);
      std::printf("hostile clause %s: %.2f ms (goal <= %g: %s)\n", kHostileNames[i], ms,
                  kHostileGoalMs, ms > 0 && ms <= kHostileGoalMs ? "met" : "missed");
    }
    const double hostileUnit = reporter.best("BM_HostileUnit");
    std::printf("1,000-clause hostile unit: %.1f ms (goal <= %g: %s); ordinary unit: %.1f ms\n",
                hostileUnit, kHostileUnitGoalMs,
                hostileUnit <= kHostileUnitGoalMs ? "met" : "missed",
                reporter.best("BM_OrdinaryUnit"));
    reporter.printRatio("ordinary clause searches", "ours/std::regex", "BM_OrdinarySearchesOurs",
                        "BM_OrdinarySearchesStdRegex", kOrdinaryGoal);
  });
}
