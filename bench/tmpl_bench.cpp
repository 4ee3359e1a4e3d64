// Renders one page with a 10,000-row loop of five variables and nested conditions, with our
// template engine and with Debian's ctemplate from an equivalent template, and prints how
// long ours takes relative to it. Both outputs are first checked against the expected text.
//
// "fill+render" builds the loop data and renders (what a page does once per request; our
// engine also reads and parses the file each time, ctemplate's parse stays cached);
// "render" renders already-filled data.

#include <benchmark/benchmark.h>
#include <ctemplate/template.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "pages/tmpl/template.h"

namespace {

constexpr int kRows = 10000;

const char kOurTemplate[] =
    "<table>\n"
    "<TMPL_LOOP ROWS><tr><td><TMPL_VAR ID></td><td><TMPL_VAR LEARNER ESCAPE=HTML></td>"
    "<td><TMPL_VAR SCORE></td><td><TMPL_IF PASSED><TMPL_IF STARRED>*</TMPL_IF>pass"
    "<TMPL_ELSE>fail</TMPL_IF></td><td><TMPL_VAR DATE></td><td><TMPL_VAR CLASS_NAME></td></tr>"
    "</TMPL_LOOP></table>\n";

// Our loop ends every row with a line break; here the section body does.
const char kReferenceTemplate[] =
    "<table>\n"
    "{{#ROWS}}<tr><td>{{ID}}</td><td>{{LEARNER:h}}</td>"
    "<td>{{SCORE}}</td><td>{{#PASSED}}{{#STARRED}}*{{/STARRED}}pass{{/PASSED}}"
    "{{#FAILED}}fail{{/FAILED}}</td><td>{{DATE}}</td><td>{{CLASS_NAME}}</td></tr>\n"
    "{{/ROWS}}</table>\n";

struct Record {
  int id;
  std::string name;  // holds characters that HTML escapes
  std::string escapedName;
  std::string score;
  bool passed;
  bool starred;
  std::string date;
  std::string className;
};

const std::vector<Record>& Records() {
  static const std::vector<Record> records = [] {
    std::vector<Record> all;
    for (int i = 0; i < kRows; ++i) {
      const std::string n = std::to_string(i);
      all.push_back({i, "Li & <Wei> " + n, "Li &amp; &lt;Wei&gt; " + n,
                     std::to_string(60 + i % 40) + ".5", i % 3 != 0, i % 7 == 0,
                     "20240" + std::to_string(1 + i % 9) + "15083000", "Class " + n.substr(0, 2)});
    }
    return all;
  }();
  return records;
}

std::string ExpectedText() {
  std::string text = "<table>\n";
  for (const Record& r : Records()) {
    text += "<tr><td>" + std::to_string(r.id) + "</td><td>" + r.escapedName + "</td><td>" +
            r.score + "</td><td>" + (r.passed ? (r.starred ? "*pass" : "pass") : "fail") +
            "</td><td>" + r.date + "</td><td>" + r.className + "</td></tr>\n";
  }
  return text + "</table>\n";
}

std::string TemplatePath() {
  static const std::string path = [] {
    char name[] = "/tmp/tmpl-bench-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0) ::close(fd);
    std::FILE* file = std::fopen(name, "wb");
    std::fputs(kOurTemplate, file);
    std::fclose(file);
    return std::string(name);
  }();
  return path;
}

void FillOurs(tmpl::Template* page) {
  tmpl::Rows rows;
  tmpl::Row row;
  for (const Record& r : Records()) {
    row["ID"] = r.id;
    row["LEARNER"] = r.name;
    row["SCORE"] = r.score;
    row["PASSED"] = r.passed;
    row["STARRED"] = r.starred;
    row["DATE"] = r.date;
    row["CLASS_NAME"] = r.className;
    rows.push_back(row);
  }
  page->param("ROWS") = rows;
}

void FillReference(ctemplate::TemplateDictionary* dict) {
  for (const Record& r : Records()) {
    ctemplate::TemplateDictionary* row = dict->AddSectionDictionary("ROWS");
    row->SetIntValue("ID", r.id);
    row->SetValue("LEARNER", r.name);
    row->SetValue("SCORE", r.score);
    if (r.passed) {
      ctemplate::TemplateDictionary* passed = row->AddSectionDictionary("PASSED");
      if (r.starred) passed->ShowSection("STARRED");
    } else {
      row->ShowSection("FAILED");
    }
    row->SetValue("DATE", r.date);
    row->SetValue("CLASS_NAME", r.className);
  }
}

std::string RenderReference(const ctemplate::TemplateDictionary& dict) {
  std::string out;
  ctemplate::ExpandTemplate("rows", ctemplate::DO_NOT_STRIP, &dict, &out);
  return out;
}

void BM_Ours_FillAndRender(benchmark::State& state) {
  for (auto _ : state) {
    tmpl::Template page(TemplatePath());
    FillOurs(&page);
    benchmark::DoNotOptimize(page.output());
  }
}

void BM_Ctemplate_FillAndRender(benchmark::State& state) {
  for (auto _ : state) {
    ctemplate::TemplateDictionary dict("page");
    FillReference(&dict);
    benchmark::DoNotOptimize(RenderReference(dict));
  }
}

void BM_Ours_Render(benchmark::State& state) {
  tmpl::Template page(TemplatePath());
  FillOurs(&page);
  for (auto _ : state) benchmark::DoNotOptimize(page.output());
}

void BM_Ctemplate_Render(benchmark::State& state) {
  ctemplate::TemplateDictionary dict("page");
  FillReference(&dict);
  for (auto _ : state) benchmark::DoNotOptimize(RenderReference(dict));
}

BENCHMARK(BM_Ours_FillAndRender)->Unit(benchmark::kMillisecond)->ReportAggregatesOnly();
BENCHMARK(BM_Ctemplate_FillAndRender)->Unit(benchmark::kMillisecond)->ReportAggregatesOnly();
BENCHMARK(BM_Ours_Render)->Unit(benchmark::kMillisecond)->ReportAggregatesOnly();
BENCHMARK(BM_Ctemplate_Render)->Unit(benchmark::kMillisecond)->ReportAggregatesOnly();

// Keeps the median CPU time per iteration of each benchmark for the ratios; the machine may
// be busy with other work, which wall time would count.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name == "median")
        times[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  // Repetitions of the four run in random order, so that a busy spell of the machine falls
  // on both engines alike; flags given on the command line come later and win.
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=15";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, {repetitions, interleave});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  ctemplate::StringToTemplateCache("rows", kReferenceTemplate, ctemplate::DO_NOT_STRIP);

  const std::string expected = ExpectedText();
  tmpl::Template page(TemplatePath());
  FillOurs(&page);
  const bool oursOk = page.output() == expected;
  ctemplate::TemplateDictionary dict("page");
  FillReference(&dict);
  const bool referenceOk = RenderReference(dict) == expected;
  std::printf("output check: ours %s, ctemplate %s (%zu bytes expected)\n",
              oursOk ? "identical" : "DIFFERENT", referenceOk ? "identical" : "DIFFERENT",
              expected.size());
  if (!oursOk || !referenceOk) {
    std::remove(TemplatePath().c_str());
    return 1;
  }

  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::remove(TemplatePath().c_str());
  for (const char* what : {"FillAndRender", "Render"}) {
    const double ours = collector.times[std::string("BM_Ours_") + what];
    const double reference = collector.times[std::string("BM_Ctemplate_") + what];
    if (ours > 0 && reference > 0) {
      std::printf("%-13s ours/ctemplate median CPU time ratio: %.2f (below 1: ours is faster)\n",
                  what, ours / reference);
    }
  }
  return 0;
}
