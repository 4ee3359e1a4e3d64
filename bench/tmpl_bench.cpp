// Renders one page with a 10,000-row loop of five variables and nested conditions, with our
// template engine and with Debian's ctemplate from an equivalent template, and prints how
// long ours takes relative to it. Both outputs are first checked against the expected text.
//
// "fill+render" builds the loop data and renders (what a page does once per request; our
// engine also reads and parses the file each time, ctemplate's parse stays cached);
// "render" renders already-filled data.
//
// "page with includes" renders a 55 KB page template with two included files through
// pages::RenderPage (a page class that assigns nothing), beside ctemplate loading, parsing and
// expanding the equivalent files afresh from a new template cache on every pass.

#include <benchmark/benchmark.h>
#include <ctemplate/template.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "pages/render_page.h"
#include "pages/tmpl/template.h"
#include "temp_folder.h"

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

// ---- A page template with includes, read and parsed on every pass

// The three files of one page in both syntaxes, and what both render with no values.
struct PageFiles {
  std::string ours[3];       // main, head, foot
  std::string reference[3];  // the same in ctemplate's syntax
  std::string expected;
};

constexpr const char* kPageFileNames[3] = {"main_center.tpl", "head.tpl", "foot.tpl"};
constexpr const char* kReferenceFileNames[3] = {"main.ctpl", "head.ctpl", "foot.ctpl"};

// Appends the same piece to both templates and the expected output: text, or a tag pair.
class PageWriter {
 public:
  explicit PageWriter(PageFiles* files, int file) : files_(files), file_(file) {}
  void text(const std::string& text) {
    files_->ours[file_] += text;
    files_->reference[file_] += text;
    if (shown_) files_->expected += text;
  }
  // A variable with no value: renders nothing in either engine.
  void var(const std::string& name, const char* ourEscape, const char* modifier) {
    files_->ours[file_] += "<TMPL_VAR " + name + (*ourEscape ? " ESCAPE=" : "") + ourEscape + ">";
    files_->reference[file_] += "{{" + name + modifier + "}}";
  }
  // A condition on a parameter that is not set: hidden in both.
  void beginIf(const std::string& name) {
    files_->ours[file_] += "<TMPL_IF " + name + ">";
    files_->reference[file_] += "{{#" + name + "}}";
    shown_ = false;
  }
  void endIf(const std::string& name) {
    files_->ours[file_] += "</TMPL_IF>";
    files_->reference[file_] += "{{/" + name + "}}";
    shown_ = true;
  }
  // TMPL_UNLESS of an unset parameter shows its text; the reference shows a section whose name
  // the dictionary turns on.
  void beginUnless(const std::string& name) {
    files_->ours[file_] += "<TMPL_UNLESS " + name + ">";
    files_->reference[file_] += "{{#NOT_" + name + "}}";
  }
  void endUnless(const std::string& name) {
    files_->ours[file_] += "</TMPL_UNLESS>";
    files_->reference[file_] += "{{/NOT_" + name + "}}";
  }
  void include(int file) {
    files_->ours[file_] += std::string("<TMPL_INCLUDE ") + kPageFileNames[file] + ">";
    files_->reference[file_] += file == 1 ? "{{>HEAD}}" : "{{>FOOT}}";
  }

 private:
  PageFiles* files_;
  int file_;
  bool shown_ = true;
};

constexpr int kPageSections = 80;
constexpr int kUnlessSections = 8;  // every tenth section has a TMPL_UNLESS

void WriteHead(PageFiles* files) {
  PageWriter head(files, 1);
  head.text("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"gbk\">\n<title>");
  head.var("PAGE_TITLE", "HTML", ":h");
  head.text("</title>\n");
  for (int i = 0; i < 40; ++i) {
    head.text("<link rel=\"stylesheet\" type=\"text/css\" href=\"../css/style" + std::to_string(i) +
              ".css\" />\n<script src=\"../js/lib" + std::to_string(i) + ".js\"></script>\n");
  }
  head.text("<script type=\"text/javascript\">var userId = '");
  head.var("USER_ID", "JS", ":j");
  head.text("';</script>\n</head>\n<body>\n");
}

void WriteFoot(PageFiles* files) {
  PageWriter foot(files, 2);
  foot.text("<div class=\"footer\">\n");
  for (int i = 0; i < 30; ++i) {
    foot.text("  <a class=\"link\" href=\"javascript:void(0)\" onclick=\"app.open('page" +
              std::to_string(i) + "');return false;\">Page " + std::to_string(i) + "</a>\n");
  }
  foot.text("  <span class=\"version\">");
  foot.var("VERSION", "", "");
  foot.text("</span>\n</div>\n</body>\n</html>\n");
}

void WriteMain(PageFiles* files) {
  PageWriter body(files, 0);
  body.include(1);
  body.text("<div class=\"content\">\n");
  for (int i = 0; i < kPageSections; ++i) {
    const std::string n = std::to_string(i);
    body.text("<div class=\"item\" id=\"item" + n + "\">\n  <span class=\"title\">");
    body.var("TITLE_" + n, "HTML", ":h");
    body.text("</span>\n  ");
    body.beginIf("SHOW_" + n);
    body.text("<a href=\"detail.html?id=");
    body.var("ID_" + n, "URL", ":u");
    body.text("\">detail</a>");
    body.endIf("SHOW_" + n);
    body.text(
        "\n  <table class=\"grid\"><tr><td class=\"c1\">Unit</td><td class=\"c2\">"
        "Score</td><td class=\"c3\">Time</td></tr></table>\n");
    body.text("  <script type=\"text/javascript\">\n    var data" + n + " = { name: '");
    body.var("NAME_" + n, "JS", ":j");
    body.text("', count: 0, items: [] };\n    function onClick" + n + "() { app.openUnit(data" + n +
              ".name, 'unit'); document.getElementById('item" + n +
              "').className = 'item done'; return false; }\n  </script>\n");
    if (i % (kPageSections / kUnlessSections) == 0) {
      body.text("  ");
      body.beginUnless("LOGGED_" + n);
      body.text("<p class=\"hint\">Log in to see your results.</p>");
      body.endUnless("LOGGED_" + n);
      body.text("\n");
    }
    body.text("</div>\n");
  }
  body.text("</div>\n");
  body.include(2);
}

const PageFiles& Page() {
  static const PageFiles files = [] {
    PageFiles made;
    // The expected text is written in rendering order: head, main's own text, foot.
    PageFiles head, foot;
    WriteHead(&head);
    WriteFoot(&foot);
    WriteMain(&made);
    made.ours[1] = head.ours[1];
    made.reference[1] = head.reference[1];
    made.ours[2] = foot.ours[2];
    made.reference[2] = foot.reference[2];
    made.expected = head.expected + made.expected + foot.expected;
    return made;
  }();
  return files;
}

bench::Folder& PageFolder() {
  static bench::Folder folder;
  return folder;
}

void WritePageFiles() {
  for (int i = 0; i < 3; ++i) {
    for (const auto& [name, text] : {std::pair(kPageFileNames[i], Page().ours[i]),
                                     std::pair(kReferenceFileNames[i], Page().reference[i])}) {
      std::FILE* file = std::fopen(PageFolder().file(name).c_str(), "wb");
      std::fwrite(text.data(), 1, text.size(), file);
      std::fclose(file);
    }
  }
}

std::string RenderOurPage() { return pages::RenderPage(PageFolder().file(kPageFileNames[0]), ""); }

std::string RenderReferencePage() {
  ctemplate::TemplateDictionary dict("page");
  dict.AddIncludeDictionary("HEAD")->SetFilename(PageFolder().file(kReferenceFileNames[1]));
  dict.AddIncludeDictionary("FOOT")->SetFilename(PageFolder().file(kReferenceFileNames[2]));
  for (int i = 0; i < kPageSections; i += kPageSections / kUnlessSections) {
    dict.ShowSection("NOT_LOGGED_" + std::to_string(i));
  }
  ctemplate::TemplateCache cache;  // empty: every file is read and parsed again
  std::string out;
  cache.ExpandWithData(PageFolder().file(kReferenceFileNames[0]), ctemplate::DO_NOT_STRIP, &dict,
                       nullptr, &out);
  return out;
}

void BM_Ours_PageWithIncludes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RenderOurPage());
}

void BM_Ctemplate_PageWithIncludes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RenderReferencePage());
}

BENCHMARK(BM_Ours_FillAndRender)->Unit(benchmark::kMillisecond)->ReportAggregatesOnly();
BENCHMARK(BM_Ctemplate_FillAndRender)->Unit(benchmark::kMillisecond)->ReportAggregatesOnly();
BENCHMARK(BM_Ours_Render)->Unit(benchmark::kMillisecond)->ReportAggregatesOnly();
BENCHMARK(BM_Ctemplate_Render)->Unit(benchmark::kMillisecond)->ReportAggregatesOnly();
BENCHMARK(BM_Ours_PageWithIncludes)->Unit(benchmark::kMicrosecond)->ReportAggregatesOnly();
BENCHMARK(BM_Ctemplate_PageWithIncludes)->Unit(benchmark::kMicrosecond)->ReportAggregatesOnly();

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
  WritePageFiles();
  const bool pageOk = RenderOurPage() == Page().expected;
  const bool referencePageOk = RenderReferencePage() == Page().expected;
  std::printf("page check: ours %s, ctemplate %s (%zu bytes of template, %zu expected)\n",
              pageOk ? "identical" : "DIFFERENT", referencePageOk ? "identical" : "DIFFERENT",
              Page().ours[0].size() + Page().ours[1].size() + Page().ours[2].size(),
              Page().expected.size());
  if (!oursOk || !referenceOk || !pageOk || !referencePageOk) {
    std::remove(TemplatePath().c_str());
    return 1;
  }

  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::remove(TemplatePath().c_str());
  for (const char* what : {"FillAndRender", "Render", "PageWithIncludes"}) {
    const double ours = collector.times[std::string("BM_Ours_") + what];
    const double reference = collector.times[std::string("BM_Ctemplate_") + what];
    if (ours > 0 && reference > 0) {
      std::printf("%-16s ours/ctemplate median CPU time ratio: %.2f (below 1: ours is faster)\n",
                  what, ours / reference);
    }
  }
  return 0;
}
