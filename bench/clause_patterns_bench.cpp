// Clause patterns from a package, searched under their counted-work budgets:
//   - each hostile pattern alone, formatted as one clause (goal: within 20 ms each), with its
//     wall time per counted unit; a repeated back-reference's within 5 times that of
//     "(a|aa)*[cd]", the pattern that backtracks at every start;
//   - a reading unit of 1,000 clauses of each hostile pattern rendered through the
//     inner-template entry (goal: within 2 s each), beside an ordinary unit of the same size;
//   - ordinary units without patterns of 2,000 and 20,000 clauses (goal: the larger within 12
//     times the time of the smaller: a render loads its exercise once);
//   - the ordinary unit's patterns searched with core::BoundedRegex beside std::regex on the
//     same patterns and texts, with the time ratio printed (goal <= 1.5);
//   - units whose patterns are slow to build, each beside the same clauses without patterns
//     (goal: within 0.5 s, and within 10 times the plain unit): 8,000 clauses of two valid 4 KB
//     patterns of punctuation, each clause its own, and 10,000 clauses whose 4 KB data pattern
//     holds more capture groups than a pattern may;
//   - an ordinary unit of 1,000 clauses of 300 bytes with a pattern of 20 number words on both
//     sides, all of which are formatted.
// Every output is checked first: hostile clauses show their plain content, ordinary ones align.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
constexpr int kSmallUnitClauses = 2000;
constexpr int kLargeUnitClauses = 20000;
constexpr double kHostileGoalMs = 20;
constexpr double kHostileUnitGoalMs = 2000;
constexpr double kPerUnitGoal = 5;
constexpr double kLargeUnitGoal = 12;
constexpr double kOrdinaryGoal = 1.5;
constexpr int kSlowBuildClauses = 8000;
constexpr int kUnusableClauses = 10000;
constexpr double kSlowBuildGoalMs = 500;
constexpr double kSlowBuildGoal = 10;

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

// head, "(?:", as many alternatives as the formatter's limit leaves room for, ")" and tail.
std::string AlternativesUpToTheLimit(const std::string& head, const std::string& alternative,
                                     const std::string& tail) {
  const size_t room = pages::kMaxPatternBytes - head.size() - tail.size() - 4;
  return head + "(?:" +
         testsupport::RepeatedAlternatives(alternative, (room + 1) / (alternative.size() + 1)) +
         ")" + tail;
}

struct Hostile {
  const char* name;
  Clause clause;
  bool backReference;  // held to kPerUnitGoal
};

const std::vector<Hostile>& HostileClauses() {
  const std::string as(pages::kMaxPatternBytes, 'a');
  const std::string abs = Runs(0, 'a', "ab");
  const auto content = [](const std::string& text, const std::string& pattern) {
    return Clause{text, pattern, "X", "(X)"};
  };
  static const std::vector<Hostile> clauses = {
      {"alternatives", content(Runs(24, 'a', "!"), "(a|aa)*[cd]"), false},
      {"repeated_group", {"a", "(a)", std::string(50, 'a') + "!", "(?:a*){8000}[bc]"}, false},
      {"look_ahead", content(Runs(800, 'a', ""), "a*a*(?=[^!]*!)[cd]"), false},
      // Back-references repeated a count of times, at least a count of times, and lazily from a
      // count, to a group of one byte, of two and of up to 64.
      {"backref_count_1", content(as, AlternativesUpToTheLimit("(a?)", "\\1{65535}", "[cd]")),
       true},
      {"backref_at_least_1", content(as, AlternativesUpToTheLimit("(a?)", "\\1{65535,}", "[cd]")),
       true},
      {"backref_lazy_1", content(as, AlternativesUpToTheLimit("(a?)", "\\1{4000,65535}?", "[cd]")),
       true},
      {"backref_count_2", content(abs, AlternativesUpToTheLimit("((?:ab)?)", "\\1{65535}", "[cd]")),
       true},
      {"backref_at_least_64",
       content(as, AlternativesUpToTheLimit("(a{0,64})", "\\1{65535,}", "[cd]")), true},
      {"backref_lazy_64",
       content(as, AlternativesUpToTheLimit("(a{0,64})", "\\1{64,65535}?", "[cd]")), true},
      // Groups whose alternatives PCRE2 walks over inside one item.
      {"look_ahead_alternatives",
       content(as, "a*(?=a|" + testsupport::RepeatedAlternatives("x", 2040) + ")[cd]"), false},
      {"skipped_alternatives", content(as, AlternativesUpToTheLimit("a*", "x", "{0}[cd]")), false},
      {"nested_copies", content(as, "(?:a|b){0,1000}[cd]"), false},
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

// Clauses without patterns, aligned word by word.
const std::vector<Clause>& PlainClauses() {
  static const std::vector<Clause> clauses = {
      {"Good morning, Tom!", "", "GOOD MORNING TOM", ""},
      {"How are you today?", "", "HOW ARE YOU TODAY", ""},
      {"I am fine, thank you.", "", "I AM FINE THANK YOU", ""},
      {"\xC4\xE3\xBA\xC3, Lucy.", "", "LUCY", ""},
  };
  return clauses;
}

// 4 KB of punctuation that a pattern reads as literals, after head.
std::string Punctuation(const std::string& head) {
  return testsupport::PunctuationPattern(head, pages::kMaxPatternBytes);
}

// The plain clauses in turn, each with two valid patterns of its own that take long to build and
// match nothing: within the budget the clause aligns as a plain one.
std::vector<Clause> SlowToBuildClauses() {
  std::vector<Clause> clauses;
  for (int i = 0; i < kSlowBuildClauses; ++i) {
    Clause c = PlainClauses()[static_cast<size_t>(i) % PlainClauses().size()];
    c.contentPattern = Punctuation(std::to_string(i) + "c");
    c.dataPattern = Punctuation(std::to_string(i) + "d");
    clauses.push_back(c);
  }
  return clauses;
}

// The plain clauses in turn, each with an ordinary content pattern and a 4 KB data pattern of
// more capture groups than a pattern may hold: no clause is ever formatted.
std::vector<Clause> UnusableClauses() {
  const std::string groups = testsupport::CaptureGroups(core::BoundedRegex::kMaxCaptures + 1);
  std::vector<Clause> clauses;
  for (const Clause& plain : PlainClauses()) {
    Clause c = plain;
    c.contentPattern = "(Tom)";
    c.dataPattern = Punctuation(groups);
    clauses.push_back(c);
  }
  return clauses;
}

// An ordinary clause of about 300 bytes with a pattern of the 20 number words on both sides,
// tried at every start before its number word.
const std::vector<Clause>& NumberWordClauses() {
  static const std::vector<Clause> clauses = {
      {testsupport::NumberWordClauseContent(),
       "(" + testsupport::NumberWordAlternatives(false) + ")",
       testsupport::NumberWordClauseItemText(),
       "(" + testsupport::NumberWordAlternatives(true) + ")"}};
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

// Reading units by id: 1 of the ordinary clauses, 2 and 3 of the plain ones (kSmallUnitClauses
// and kLargeUnitClauses), 4 to 7 of the clauses slow to build and of the same clauses without
// patterns, 8 of the number-word clauses, 100 + i of hostile clause i.
constexpr int kOrdinaryUnit = 1;
constexpr int kSmallUnit = 2;
constexpr int kLargeUnit = 3;
constexpr int kSlowBuildUnit = 4;
constexpr int kSlowBuildPlainUnit = 5;
constexpr int kUnusableUnit = 6;
constexpr int kUnusablePlainUnit = 7;
constexpr int kNumberWordUnit = 8;
constexpr int kFirstHostileUnit = 100;

struct Setup {
  bench::Folder folder;
  std::string tpl;

  Setup() {
    tpl = folder.file("webteacher/pop_reading_ifm_inner.fmt");
    std::filesystem::create_directories(folder.file("webteacher"));
    std::ofstream(tpl) << "<TMPL_LOOP CLAUSE_INFO><TMPL_VAR CLAUSE_CONTENT></TMPL_LOOP>";
    writeUnit(kOrdinaryUnit, OrdinaryClauses(), kClauses);
    writeUnit(kSmallUnit, PlainClauses(), kSmallUnitClauses);
    writeUnit(kLargeUnit, PlainClauses(), kLargeUnitClauses);
    writeUnit(kSlowBuildUnit, SlowToBuildClauses(), kSlowBuildClauses);
    writeUnit(kSlowBuildPlainUnit, PlainClauses(), kSlowBuildClauses);
    writeUnit(kUnusableUnit, UnusableClauses(), kUnusableClauses);
    writeUnit(kUnusablePlainUnit, PlainClauses(), kUnusableClauses);
    writeUnit(kNumberWordUnit, NumberWordClauses(), kClauses);
    for (size_t i = 0; i < HostileClauses().size(); ++i) {
      writeUnit(kFirstHostileUnit + static_cast<int>(i), {HostileClauses()[i].clause}, kClauses);
    }
  }

  // Reading unit unitId of count clauses taken in turn from kinds, and the whole passage.
  void writeUnit(int unitId, const std::vector<Clause>& kinds, int count) const {
    std::vector<testsupport::ReadingClause> items;
    std::vector<std::string> texts;
    for (int i = 0; i <= count; ++i) {
      const Clause& c = kinds[static_cast<size_t>(i) % kinds.size()];
      // list.xml is UTF-8; the formatter reads it back in the ANSI code page. A clause without
      // patterns has neither element.
      const std::string patterns = c.contentPattern.empty() && c.dataPattern.empty()
                                       ? std::string()
                                       : "<tpl_cnt>" + Xml(c.contentPattern) +
                                             "</tpl_cnt><tpl_dat>" + Xml(c.dataPattern) +
                                             "</tpl_dat>";
      items.push_back({i, Xml(core::AnsiToUtf8(c.content)), "", patterns});
      texts.push_back(c.itemText);
    }
    if (!testsupport::WriteReadingPackage(folder.file("unit_zip_dl/1/" + std::to_string(unitId)),
                                          items, texts)) {
      std::abort();
    }
  }

  std::string render(int unitId) const {
    return pages::RenderInnerTplFmtHtml(tpl, folder.path(), unitId, 1);
  }
};

const Setup& TheSetup() {
  static const Setup setup;
  return setup;
}

void BM_HostileClause(benchmark::State& state, size_t index) {
  const Clause& c = HostileClauses()[index].clause;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        pages::FormatInnerTplHtml(c.content, c.contentPattern, c.itemText, c.dataPattern));
  }
}

void BM_HostileUnit(benchmark::State& state, size_t index) {
  const Setup& setup = TheSetup();
  for (auto _ : state) {
    benchmark::DoNotOptimize(setup.render(kFirstHostileUnit + static_cast<int>(index)));
  }
}

void RegisterHostile() {
  for (size_t i = 0; i < HostileClauses().size(); ++i) {
    const std::string name = HostileClauses()[i].name;
    benchmark::RegisterBenchmark(("BM_HostileClause/" + name).c_str(), BM_HostileClause, i)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
  for (size_t i = 0; i < HostileClauses().size(); ++i) {
    const std::string name = HostileClauses()[i].name;
    benchmark::RegisterBenchmark(("BM_HostileUnit/" + name).c_str(), BM_HostileUnit, i)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3);
  }
}

void BM_OrdinaryUnit(benchmark::State& state) {
  const Setup& setup = TheSetup();
  for (auto _ : state) benchmark::DoNotOptimize(setup.render(kOrdinaryUnit));
}
BENCHMARK(BM_OrdinaryUnit)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_PlainUnitSmall(benchmark::State& state) {
  const Setup& setup = TheSetup();
  for (auto _ : state) benchmark::DoNotOptimize(setup.render(kSmallUnit));
}
BENCHMARK(BM_PlainUnitSmall)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_PlainUnitLarge(benchmark::State& state) {
  const Setup& setup = TheSetup();
  for (auto _ : state) benchmark::DoNotOptimize(setup.render(kLargeUnit));
}
BENCHMARK(BM_PlainUnitLarge)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_Unit(benchmark::State& state, int unitId) {
  const Setup& setup = TheSetup();
  for (auto _ : state) benchmark::DoNotOptimize(setup.render(unitId));
}

// The units slow to build, the same clauses without patterns (five repetitions, as the plain
// units above) and the number-word unit.
void RegisterUnits() {
  const struct {
    const char* name;
    int unitId;
    int repetitions;
  } units[] = {{"SlowToBuild", kSlowBuildUnit, 3},
               {"SlowToBuildPlain", kSlowBuildPlainUnit, 5},
               {"Unusable", kUnusableUnit, 3},
               {"UnusablePlain", kUnusablePlainUnit, 5},
               {"NumberWords", kNumberWordUnit, 3}};
  for (const auto& unit : units) {
    benchmark::RegisterBenchmark((std::string("BM_Unit/") + unit.name).c_str(), BM_Unit,
                                 unit.unitId)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(unit.repetitions);
  }
}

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

// The counted work one hostile clause spends, by name.
std::map<std::string, uint64_t> HostileWork() {
  std::map<std::string, uint64_t> work;
  for (const Hostile& h : HostileClauses()) {
    core::MatchBudget budget(pages::kRenderMatchWork);
    pages::FormatInnerTplHtml(h.clause.content, h.clause.contentPattern, h.clause.itemText,
                              h.clause.dataPattern, &budget);
    work[h.name] = pages::kRenderMatchWork - budget.left();
  }
  return work;
}

// Hostile clauses show their plain content; ordinary ones align as std::regex's groups say.
bool OutputsAreRight() {
  const Setup& setup = TheSetup();
  for (size_t i = 0; i < HostileClauses().size(); ++i) {
    const Clause& c = HostileClauses()[i].clause;
    if (!pages::FormatInnerTplHtml(c.content, c.contentPattern, c.itemText, c.dataPattern)
             .empty()) {
      std::fprintf(stderr, "a hostile clause was aligned: %s\n", HostileClauses()[i].name);
      return false;
    }
    if (setup.render(kFirstHostileUnit + static_cast<int>(i)).find("<span") != std::string::npos) {
      std::fprintf(stderr, "the hostile unit %s shows a formatted clause\n",
                   HostileClauses()[i].name);
      return false;
    }
  }
  for (const Clause& c : OrdinaryClauses()) {
    if (pages::FormatInnerTplHtml(c.content, c.contentPattern, c.itemText, c.dataPattern).empty()) {
      std::fprintf(stderr, "an ordinary clause was not aligned: %s\n", c.contentPattern.c_str());
      return false;
    }
  }
  if (setup.render(kOrdinaryUnit).find("don't know") != std::string::npos) {
    std::fprintf(stderr, "the ordinary unit shows a plain clause\n");
    return false;
  }
  // The number-word unit formats every clause; no clause of the unusable unit is formatted, and
  // neither is the last clause of the slow-to-build unit.
  const std::string numberWords = setup.render(kNumberWordUnit);
  const std::string& numberWordsContent = NumberWordClauses().front().content;
  if (numberWords.find(numberWordsContent) != std::string::npos ||
      numberWords.find("<span") == std::string::npos) {
    std::fprintf(stderr, "the number-word unit shows a plain clause\n");
    return false;
  }
  if (setup.render(kUnusableUnit).find("<span") != std::string::npos) {
    std::fprintf(stderr, "the unit of unusable patterns shows a formatted clause\n");
    return false;
  }
  // The template engine ends each pass of the loop with a line break.
  const std::string slow = setup.render(kSlowBuildUnit);
  const std::string lastClause =
      PlainClauses()[(kSlowBuildClauses - 1) % PlainClauses().size()].content + "\n";
  if (slow.size() < lastClause.size() ||
      slow.compare(slow.size() - lastClause.size(), lastClause.size(), lastClause) != 0) {
    std::fprintf(stderr, "the slow-to-build unit formats its last clause\n");
    return false;
  }
  for (int unitId : {kSmallUnit, kLargeUnit}) {
    if (setup.render(unitId).find("How are you") != std::string::npos) {
      std::fprintf(stderr, "the unit of plain clauses shows a clause unformatted\n");
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!OutputsAreRight()) return 1;
  const std::map<std::string, uint64_t> work = HostileWork();
  RegisterHostile();
  RegisterUnits();
  return bench::RunAndReport(argc, argv, [&work](const bench::BestTimeReporter& reporter) {
    const auto nsPerUnit = [&](const std::string& name) {
      const double ms = reporter.best("BM_HostileClause/" + name);
      const auto units = work.find(name);
      return units == work.end() || units->second == 0 ? 0.0 : ms * 1e6 / units->second;
    };
    const double reference = nsPerUnit("alternatives");
    for (const Hostile& h : HostileClauses()) {
      const double ms = reporter.best(std::string("BM_HostileClause/") + h.name);
      const double perUnit = nsPerUnit(h.name);
      std::printf(
          "hostile clause %s: %.2f ms (goal <= %g: %s), %.1f ns per counted unit (%.2f of "
          "alternatives'",
          h.name, ms, kHostileGoalMs, ms > 0 && ms <= kHostileGoalMs ? "met" : "missed", perUnit,
          reference > 0 ? perUnit / reference : 0.0);
      if (h.backReference) {
        std::printf("; goal <= %g: %s", kPerUnitGoal,
                    reference > 0 && perUnit <= kPerUnitGoal * reference ? "met" : "missed");
      }
      std::printf(")\n");
    }
    for (const Hostile& h : HostileClauses()) {
      const double ms = reporter.best(std::string("BM_HostileUnit/") + h.name);
      std::printf("1,000-clause hostile unit %s: %.1f ms (goal <= %g: %s)\n", h.name, ms,
                  kHostileUnitGoalMs, ms > 0 && ms <= kHostileUnitGoalMs ? "met" : "missed");
    }
    std::printf("ordinary unit of 1,000 clauses with patterns: %.1f ms\n",
                reporter.best("BM_OrdinaryUnit"));
    std::printf("ordinary unit of 1,000 clauses with 20 number words on both sides: %.1f ms\n",
                reporter.best("BM_Unit/NumberWords"));
    for (const char* name : {"SlowToBuild", "Unusable"}) {
      const double ms = reporter.best(std::string("BM_Unit/") + name);
      std::printf("unit %s: %.1f ms (goal <= %g: %s)\n", name, ms, kSlowBuildGoalMs,
                  ms > 0 && ms <= kSlowBuildGoalMs ? "met" : "missed");
      reporter.printRatio("unit beside the same clauses without patterns", name,
                          std::string("BM_Unit/") + name, std::string("BM_Unit/") + name + "Plain",
                          kSlowBuildGoal);
    }
    reporter.printRatio("units of plain clauses", "20,000 clauses/2,000", "BM_PlainUnitLarge",
                        "BM_PlainUnitSmall", kLargeUnitGoal);
    reporter.printRatio("ordinary clause searches", "ours/std::regex", "BM_OrdinarySearchesOurs",
                        "BM_OrdinarySearchesStdRegex", kOrdinaryGoal);
  });
}
