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
//     sides, all of which are formatted;
//   - a sweep of build shapes (counted repeats of starred and optional atoms, classes and pairs,
//     nested counted repeats, alternations of many branches that may match empty, literals, word
//     groups, shapes refused for their size): each one's build time per charged unit beside the
//     search reference, the time per counted unit of "(a|aa)*[cd]" (goal: within 5 times it),
//     and the time of a render whose whole budget goes to clauses of that shape (goal: within
//     0.5 s);
//   - ordinary units of 1,000 clauses whose patterns hold three or four groups of 40 word
//     alternatives, each clause its own (400 to 1,400 bytes), with the clauses they format
//     against the clauses formatted alone (goal: all of them).
// Every output is checked first: hostile clauses show their plain content, ordinary ones align.

#include <benchmark/benchmark.h>

#include <algorithm>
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
constexpr double kBuildPerUnitGoal = 5;
constexpr double kBuildShapeUnitGoalMs = 500;
constexpr int kBuildsPerIteration = 20;
constexpr int kMostShapeClauses = 20000;
constexpr int kWordGroupClauses = 1000;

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

// Patterns whose build time is out of proportion to their length: counted repeats written out
// as one copy per repeat, and alternations and literals slow to compile for each byte.
struct BuildShape {
  const char* name;
  std::string pattern;
};

const std::vector<BuildShape>& BuildShapes() {
  static const std::vector<BuildShape> shapes = [] {
    const testsupport::WordGroupClause words = testsupport::WordGroupClauseOf(0, 3, 42, 4);
    return std::vector<BuildShape>{
        // Counted repeats of starred and optional atoms, of classes and of pairs.
        {"star_1000", "(?:a*){0,1000}Z"},
        {"star_2300", "(?:a*){0,2300}Z"},
        {"star_600", "(?:a*){0,600}"},
        {"star_600_times", "(?:a*){600}"},
        {"optional_3000_times", "(?:a?){3000}"},
        {"star_pair_1000", "(?:a*b*){0,1000}Z"},
        {"class_star_1000", "(?:[a-z]*){0,1000}"},
        {"pair_1000", "(?:ab){0,1000}"},
        {"either_500", "(?:a|b){0,500}"},
        // Counted repeats nested in each other.
        {"nested_40_40", "(?:(?:a*){0,40}){0,40}"},
        {"nested_optional_30_30", "(?:(?:a?b?){0,30}c*){0,30}"},
        // Alternations of many branches that may match empty.
        {"empty_alternatives", "(?:" + testsupport::RepeatedAlternatives("a*", 1364) + ")"},
        {"empty_alternatives_starred",
         "(?:" + testsupport::RepeatedAlternatives("a?", 1364) + ")*"},
        {"one_byte_alternatives", "(?:" + testsupport::RepeatedAlternatives("x", 2046) + ")"},
        // Literals, and an ordinary pattern of three groups of 42 words.
        {"punctuation", Punctuation("p")},
        {"word_groups", words.dataPattern},
        // Refused for their size: by PCRE2 before it writes them out, or by the cap after.
        {"star_pair_1870_refused", "(?:a*b*){0,1870}Z"},
        {"star_pair_65535_too_large", "(?:a*b*){0,65535}"},
        {"star_8000_times_refused", "(?:a*){8000}[bc]"},
        {"nested_200_200_too_large", "(?:(?:a*){0,200}){0,200}"},
    };
  }();
  return shapes;
}

// What building shape's pattern charges to a budget.
uint64_t BuildCharge(const BuildShape& shape) {
  core::MatchBudget budget(pages::kRenderMatchWork);
  core::BoundedRegex regex(shape.pattern, &budget);
  return pages::kRenderMatchWork - budget.left();
}

// A plain clause whose patterns are both shape's.
Clause ShapeClause(const BuildShape& shape) {
  Clause c = PlainClauses().front();
  c.contentPattern = shape.pattern;
  c.dataPattern = shape.pattern;
  return c;
}

// What one clause of shape spends of a render's budget.
uint64_t ShapeClauseWork(const BuildShape& shape) {
  const Clause c = ShapeClause(shape);
  core::MatchBudget budget(pages::kRenderMatchWork);
  pages::FormatInnerTplHtml(c.content, c.contentPattern, c.itemText, c.dataPattern, &budget);
  return pages::kRenderMatchWork - budget.left();
}

// Clauses enough to spend a render's budget, and two more.
int ShapeUnitClauses(const BuildShape& shape) {
  const uint64_t work = std::max<uint64_t>(ShapeClauseWork(shape), 1);
  return static_cast<int>(
      std::min<uint64_t>(pages::kRenderMatchWork / work + 2, kMostShapeClauses));
}

// The ordinary units of word groups: groups groups of 40 words of letters letters.
struct WordGroupUnit {
  const char* name;
  size_t groups;
  size_t letters;
};

const std::vector<WordGroupUnit>& WordGroupUnits() {
  static const std::vector<WordGroupUnit> units = {
      {"three_groups_of_4_letters", 3, 4},
      {"three_groups_of_6_letters", 3, 6},
      {"four_groups_of_7_letters", 4, 7},
      {"four_groups_of_8_letters", 4, 8},
  };
  return units;
}

std::vector<Clause> WordGroupClauses(const WordGroupUnit& unit) {
  std::vector<Clause> clauses;
  for (int i = 0; i <= kWordGroupClauses; ++i) {
    const testsupport::WordGroupClause c =
        testsupport::WordGroupClauseOf(static_cast<size_t>(i), unit.groups, 40, unit.letters);
    clauses.push_back({c.content, c.contentPattern, c.itemText, c.dataPattern});
  }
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
// patterns, 8 of the number-word clauses, 100 + i of hostile clause i, 200 + i of build shape i
// and 300 + i of the word groups of unit i, each clause its own.
constexpr int kOrdinaryUnit = 1;
constexpr int kSmallUnit = 2;
constexpr int kLargeUnit = 3;
constexpr int kSlowBuildUnit = 4;
constexpr int kSlowBuildPlainUnit = 5;
constexpr int kUnusableUnit = 6;
constexpr int kUnusablePlainUnit = 7;
constexpr int kNumberWordUnit = 8;
constexpr int kFirstHostileUnit = 100;
constexpr int kFirstShapeUnit = 200;
constexpr int kFirstWordGroupUnit = 300;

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
    for (size_t i = 0; i < BuildShapes().size(); ++i) {
      writeUnit(kFirstShapeUnit + static_cast<int>(i), {ShapeClause(BuildShapes()[i])},
                ShapeUnitClauses(BuildShapes()[i]));
    }
    for (size_t i = 0; i < WordGroupUnits().size(); ++i) {
      writeUnit(kFirstWordGroupUnit + static_cast<int>(i), WordGroupClauses(WordGroupUnits()[i]),
                kWordGroupClauses);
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
// One render of unit unitId a run, repeated repetitions times, under name.
void RegisterRender(const std::string& name, int unitId, int repetitions) {
  benchmark::RegisterBenchmark(name.c_str(), BM_Unit, unitId)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(repetitions);
}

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
    RegisterRender(std::string("BM_Unit/") + unit.name, unit.unitId, unit.repetitions);
  }
}

void BM_Build(benchmark::State& state, size_t index) {
  const std::string& pattern = BuildShapes()[index].pattern;
  for (auto _ : state) {
    for (int i = 0; i < kBuildsPerIteration; ++i) {
      core::MatchBudget budget(pages::kRenderMatchWork);
      core::BoundedRegex regex(pattern, &budget);
      benchmark::DoNotOptimize(regex.valid());
    }
  }
}

// Each shape's builds and the render of its unit, then each unit of word groups.
void RegisterShapes() {
  for (size_t i = 0; i < BuildShapes().size(); ++i) {
    const std::string name = BuildShapes()[i].name;
    benchmark::RegisterBenchmark(("BM_Build/" + name).c_str(), BM_Build, i)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3);
  }
  for (size_t i = 0; i < BuildShapes().size(); ++i) {
    RegisterRender(std::string("BM_ShapeUnit/") + BuildShapes()[i].name,
                   kFirstShapeUnit + static_cast<int>(i), 3);
  }
  for (size_t i = 0; i < WordGroupUnits().size(); ++i) {
    RegisterRender(std::string("BM_WordGroupUnit/") + WordGroupUnits()[i].name,
                   kFirstWordGroupUnit + static_cast<int>(i), 3);
  }
}

// The rows of a rendered unit that are formatted.
int FormattedRows(const std::string& html) {
  int rows = 0;
  for (size_t at = 0, end; at < html.size(); at = end + 1) {
    end = html.find('\n', at);
    if (end == std::string::npos) end = html.size();
    if (html.find("<span", at) < end) ++rows;
  }
  return rows;
}

// The clauses of unit that are formatted alone, each with a budget of its own.
int WordGroupClausesFormattedAlone(const WordGroupUnit& unit) {
  int formatted = 0;
  const std::vector<Clause> clauses = WordGroupClauses(unit);
  for (int i = 0; i < kWordGroupClauses; ++i) {
    const Clause& c = clauses[static_cast<size_t>(i)];
    core::MatchBudget budget(pages::kRenderMatchWork);
    if (!pages::FormatInnerTplHtml(c.content, c.contentPattern, c.itemText, c.dataPattern, &budget)
             .empty()) {
      ++formatted;
    }
  }
  return formatted;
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
  // A render whose budget goes to a build shape's clauses leaves the last clause plain.
  for (size_t i = 0; i < BuildShapes().size(); ++i) {
    const std::string html = setup.render(kFirstShapeUnit + static_cast<int>(i));
    const std::string last = PlainClauses().front().content + "\n";
    if (html.size() < last.size() ||
        html.compare(html.size() - last.size(), last.size(), last) != 0) {
      std::fprintf(stderr, "the unit of build shape %s formats its last clause\n",
                   BuildShapes()[i].name);
      return false;
    }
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
  std::vector<uint64_t> buildCharges;
  for (const BuildShape& shape : BuildShapes()) buildCharges.push_back(BuildCharge(shape));
  std::vector<int> formattedAlone;
  std::vector<int> formattedInUnit;
  for (size_t i = 0; i < WordGroupUnits().size(); ++i) {
    formattedAlone.push_back(WordGroupClausesFormattedAlone(WordGroupUnits()[i]));
    formattedInUnit.push_back(
        FormattedRows(TheSetup().render(kFirstWordGroupUnit + static_cast<int>(i))));
  }
  RegisterHostile();
  RegisterUnits();
  RegisterShapes();
  return bench::RunAndReport(argc, argv, [&](const bench::BestTimeReporter& reporter) {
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
    double worstBuild = 0;
    for (size_t i = 0; i < BuildShapes().size(); ++i) {
      const BuildShape& shape = BuildShapes()[i];
      const double buildMs = reporter.best(std::string("BM_Build/") + shape.name);
      const double perUnit = buildCharges[i] == 0 ? 0.0
                                                  : buildMs * 1e6 / kBuildsPerIteration /
                                                        static_cast<double>(buildCharges[i]);
      worstBuild = std::max(worstBuild, perUnit);
      const double unitMs = reporter.best(std::string("BM_ShapeUnit/") + shape.name);
      std::printf(
          "build shape %s (%zu bytes): %.1f us a build charged %llu units, %.2f ns per unit "
          "(%.2f of the search reference; goal <= %g: %s); render of %d clauses spending the "
          "budget %.1f ms (goal <= %g: %s)\n",
          shape.name, shape.pattern.size(), buildMs * 1e3 / kBuildsPerIteration,
          static_cast<unsigned long long>(buildCharges[i]), perUnit,
          reference > 0 ? perUnit / reference : 0.0, kBuildPerUnitGoal,
          reference > 0 && perUnit <= kBuildPerUnitGoal * reference ? "met" : "missed",
          ShapeUnitClauses(shape), unitMs, kBuildShapeUnitGoalMs,
          unitMs > 0 && unitMs <= kBuildShapeUnitGoalMs ? "met" : "missed");
    }
    std::printf(
        "worst build time per charged unit: %.2f ns, %.2f of the search reference "
        "(%.2f ns; goal <= %g: %s)\n",
        worstBuild, reference > 0 ? worstBuild / reference : 0.0, reference, kBuildPerUnitGoal,
        reference > 0 && worstBuild <= kBuildPerUnitGoal * reference ? "met" : "missed");
    for (size_t i = 0; i < WordGroupUnits().size(); ++i) {
      const WordGroupUnit& unit = WordGroupUnits()[i];
      std::printf(
          "ordinary unit of 1,000 clauses, %s (patterns of %zu bytes): %d clauses formatted of "
          "%d formatted alone (goal: all: %s), %.1f ms\n",
          unit.name, WordGroupClauses(unit).front().dataPattern.size(), formattedInUnit[i],
          formattedAlone[i], formattedInUnit[i] == formattedAlone[i] ? "met" : "missed",
          reporter.best(std::string("BM_WordGroupUnit/") + unit.name));
    }
    reporter.printRatio("units of plain clauses", "20,000 clauses/2,000", "BM_PlainUnitLarge",
                        "BM_PlainUnitSmall", kLargeUnitGoal);
    reporter.printRatio("ordinary clause searches", "ours/std::regex", "BM_OrdinarySearchesOurs",
                        "BM_OrdinarySearchesStdRegex", kOrdinaryGoal);
  });
}
