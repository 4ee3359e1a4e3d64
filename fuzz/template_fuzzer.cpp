// The template engine: a template file and the one file it may include, parsed and rendered with
// plain values, a loop of two rows and an inner loop set, as a page sets them.
//
// Input: the template text, optionally followed by "\n#PART#\n" and the text of "part.tpl",
// which the template can include. Inputs whose output would grow without bound by their nature,
// not by a fault, are skipped: loops nested deeper than four (each level multiplies the output),
// an included file that includes again, and ".." in the text (an include can then read any file,
// such as a device that never ends).

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "pages/tmpl/template.h"

namespace {

constexpr std::string_view kPartSeparator = "\n#PART#\n";
// A name no input spells by chance, so the template cannot include itself.
constexpr char kPageName[] = "page-q7Zk2.tpl";
constexpr char kPartName[] = "part.tpl";

// The text as the tag reader sees it: without tabs and line breaks, upper-case.
std::string TagView(std::string_view text) {
  std::string view;
  for (char c : text) {
    if (c == '\t' || c == '\r' || c == '\n') continue;
    view += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return view;
}

size_t Count(const std::string& text, std::string_view word) {
  size_t count = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

void SetValues(tmpl::Template& page) {
  page.param("title") = "A <b>title</b> & 'quotes'";
  page.param("count") = 3;
  page.param("ratio") = 0.5;
  page.param("flag") = true;
  page.param("empty") = "";
  page.param("zero") = "0.0";
  tmpl::Rows inner(2);
  inner.front()["sub"] = "first inner";
  inner.back()["sub"] = 0;
  tmpl::Rows rows(2);
  int id = 1;
  for (tmpl::Row& row : rows) {
    row["id"] = id++;
    row["text"] = "row\ntext \"quoted\"";
    row["inner"] = inner;
  }
  page.param("items") = rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ScratchFolder folder;
  const std::string input = fuzz::InputText(data, size);
  const size_t separator = input.find(kPartSeparator);
  const std::string pageText = input.substr(0, separator);
  const std::string partText = separator == std::string::npos
                                   ? std::string()
                                   : input.substr(separator + kPartSeparator.size());
  if (input.find("..") != std::string::npos) return -1;
  const std::string pageView = TagView(pageText);
  const std::string partView = TagView(partText);
  // A loop has two tags, so eight words allow four levels, also across the include.
  if (Count(partView, "INCLUDE") > 0 || Count(pageView, "LOOP") + Count(partView, "LOOP") > 8) {
    return -1;
  }

  const std::string path = folder.write(kPageName, pageText);
  folder.write(kPartName, partText);
  try {
    tmpl::Template page(path);
    SetValues(page);
    const std::string first = page.output();
    // Every call starts afresh: a second rendering gives the same text.
    if (page.output() != first) fuzz::Fail("second output differs");
  } catch (const tmpl::syntax_ex&) {
  } catch (const tmpl::runtime_ex&) {
  }
  return 0;
}
