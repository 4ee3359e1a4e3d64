#include "pages/tmpl/template_program.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "pages/tmpl/template.h"

namespace tmpl {
namespace {

constexpr std::size_t kNone = std::string::npos;
constexpr std::string_view kPrefix = "TMPL_";

// Includes are expanded one level per pass; a file that includes itself would never stop.
constexpr int kMaxIncludeDepth = 10;

struct TagKind {
  std::string_view tagName;
  std::string_view group;
  std::string_view word;
  bool opens;
};

constexpr TagKind kTagKinds[] = {
    {"TMPL_VAR", "VAR", "VAR", false},     {"TMPL_LOOP", "LOOP", "LOOP", true},
    {"TMPL_IF", "IF", "IF", true},         {"TMPL_ELSE", "IF", "ELSE", false},
    {"TMPL_UNLESS", "IF", "UNLESS", true}, {"TMPL_INCLUDE", "INCLUDE", "INCLUDE", false},
};
constexpr std::string_view kVarGroup = "VAR";
constexpr std::string_view kIncludeGroup = "INCLUDE";

// Words that, right after a tag name, are not taken as the tag's NAME.
constexpr std::string_view kAttributeWords[] = {"ESCAPE",     "ESC", "HTML", "JS",
                                                "JAVASCRIPT", "URL", "XML"};

constexpr std::string_view kLoopVariables[] = {"__FIRST__",   "__LAST__", "__INNER__",
                                               "__ODD__",     "__EVEN__", "__COUNT__",
                                               "__COUNTER__", "__TOTAL__"};

struct Tag {
  std::string_view group;  // empty when the word is no known tag name
  std::string_view word;
  bool opens = false;
  std::string name;
  std::size_t first = kNone;  // offset of "<"
  std::size_t last = kNone;   // offset of ">"
  bool closing = false;
  bool nameless = false;
  EscapeMode escape = kEscapeNone;
};

// Tag indices; kNone where the block has no such tag.
struct Block {
  std::size_t opener = kNone;
  std::size_t begin = kNone;
  std::size_t elseTag = kNone;
  std::size_t end = kNone;
};

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

const TagKind* FindKind(std::string_view tagName) {
  for (const TagKind& kind : kTagKinds) {
    if (kind.tagName == tagName) return &kind;
  }
  return nullptr;
}

bool IsAttributeWord(std::string_view token) {
  return std::find(std::begin(kAttributeWords), std::end(kAttributeWords), token) !=
         std::end(kAttributeWords);
}

LoopVariable FindLoopVariable(std::string_view name) {
  auto it = std::find(std::begin(kLoopVariables), std::end(kLoopVariables), name);
  if (it == std::end(kLoopVariables)) return kNotLoopVariable;
  return static_cast<LoopVariable>(it - std::begin(kLoopVariables));
}

// Reads the words of one tag text, "<" to ">". Throws std::runtime_error or
// std::out_of_range whose message becomes the detail of a "Malformed tag" error.
Tag ReadTag(std::string_view raw) {
  // Tabs and line breaks vanish rather than separate, so words split by them run together.
  std::string text;
  text.reserve(raw.size());
  for (char c : raw) {
    if (c != '\t' && c != '\r' && c != '\n') text += c;
  }

  std::string word, previous, name, escape;
  bool hasEscape = false;
  bool closing = false;
  const std::size_t end = text.size() - 1;  // the final ">"
  std::size_t i = 1;
  while (i < end) {
    const char c = text[i];
    if (c == ' ' || c == '=') {
      ++i;
      continue;
    }
    if (c == '/') {
      previous = "/";
      closing = true;
      ++i;
      continue;
    }
    std::string token;
    std::size_t stop;
    if (IsAsciiLetter(c) || c == '_') {
      stop = text.find_first_of(">='\" ", i);  // the final ">" always stops it
      token = text.substr(i, stop - i);
    } else if (c == '"' || c == '\'') {
      stop = text.find(c, i + 1);
      if (stop == kNone) throw std::runtime_error("Could not parse tag");
      token = text.substr(i + 1, stop - i - 1);
    } else {
      throw std::runtime_error("Could not parse tag");
    }
    const std::size_t kept = token.find_last_not_of(' ');
    if (kept == kNone) throw std::out_of_range("Empty value in tag");
    token.erase(kept + 1);
    // An include's file name keeps its case.
    if (word != "TMPL_INCLUDE") token = UpperAscii(std::move(token));

    // The rules apply in this order and later ones may overrule earlier ones.
    if (FindKind(token) != nullptr) word = token;
    if (FindKind(previous) != nullptr) {
      word = previous;
      if (!IsAttributeWord(token)) name = token;
    }
    if (previous == "ESCAPE" || previous == "ESC") {
      escape = token;
      hasEscape = true;
    }
    if (previous == "NAME") name = token;
    if (previous == "/") {
      if (FindKind(token) == nullptr) throw std::runtime_error("Improper tag termination");
      word = token;
      break;
    }
    previous = token;
    i = stop + 1;
  }
  if (name.empty() && previous != "/" && word != "TMPL_ELSE") name = previous;

  Tag tag;
  if (const TagKind* kind = FindKind(word)) {
    tag.group = kind->group;
    tag.word = kind->word;
    tag.opens = kind->opens;
  }
  tag.name = std::move(name);
  tag.closing = closing;
  tag.nameless = !closing && !word.empty() && tag.name.empty();
  if (hasEscape) {
    if (escape == "JS" || escape == "JAVASCRIPT") {
      tag.escape = kEscapeJs;
    } else if (escape == "HTML" || escape == "XML") {
      tag.escape = kEscapeHtml;
    } else if (escape == "URL") {
      tag.escape = kEscapeUrl;
    } else {
      throw std::runtime_error("Escape mode '" + escape + "' is not supported");
    }
  }
  return tag;
}

// Every CR and every LF ends a line, so CR LF ends two. Lines count from 1; an offset on a
// line break or after the last one has line 0.
class LineTable {
 public:
  explicit LineTable(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' || text[i] == '\n') breaks_.push_back(i);
    }
  }

  int lineOf(std::size_t offset) const {
    auto it = std::lower_bound(breaks_.begin(), breaks_.end(), offset);
    if (offset == kNone || it == breaks_.end() || *it == offset) return 0;
    return static_cast<int>(it - breaks_.begin()) + 1;
  }

 private:
  std::vector<std::size_t> breaks_;
};

// Finds "TMPL_" in any letter case from `from`; kNone when there is none.
std::size_t FindPrefix(const std::string& text, std::size_t from) {
  const std::size_t n = text.size();
  for (std::size_t i = from; i + kPrefix.size() <= n; ++i) {
    if ((text[i] & 0xDF) != 'T') continue;
    if ((text[i + 1] & 0xDF) == 'M' && (text[i + 2] & 0xDF) == 'P' && (text[i + 3] & 0xDF) == 'L' &&
        text[i + 4] == '_') {
      return i;
    }
  }
  return kNone;
}

// The tags and blocks of one text, checked as far as they can be before includes expand.
class ParsedText {
 public:
  ParsedText(const std::string& text, const std::string& fileName)
      : fileName_(fileName), lines_(text) {
    scan(text);
    buildBlocks();
  }

  const std::vector<Tag>& tags() const { return tags_; }
  const std::vector<Block>& blocks() const { return blocks_; }

  // Every tag must begin, divide or end a block; the first that does not is reported.
  void checkMatched() const {
    std::vector<bool> matched(tags_.size(), false);
    for (const Block& block : blocks_) {
      for (std::size_t index : {block.begin, block.elseTag, block.end}) {
        if (index != kNone) matched[index] = true;
      }
    }
    for (std::size_t i = 0; i < tags_.size(); ++i) {
      if (!matched[i]) {
        fail("Unmatched tag", tags_[i].first, "Unmatched '" + std::string(tags_[i].word) + "' tag");
      }
    }
  }

 private:
  [[noreturn]] void fail(const char* message, std::size_t offset, const std::string& detail) const {
    throw syntax_ex(message, fileName_, lines_.lineOf(offset), detail);
  }

  void scan(const std::string& text) {
    std::size_t from = 0;
    for (std::size_t prefix = FindPrefix(text, 0); prefix != kNone;
         prefix = FindPrefix(text, from)) {
      // Only a "<" after the previous tag counts: one inside or before it would make two
      // tags overlap and render into each other.
      std::size_t open = kNone;
      for (std::size_t i = prefix; i > from; --i) {
        if (text[i - 1] == '<') {
          open = i - 1;
          break;
        }
      }
      if (open == kNone) fail("Malformed tag", prefix, "Could not locate opening bracket");
      const std::size_t close = text.find('>', prefix);
      if (close == kNone) fail("Malformed tag", prefix, "Could not locate closing bracket");
      Tag tag;
      try {
        tag = ReadTag(std::string_view(text).substr(open, close - open + 1));
      } catch (const std::runtime_error& e) {
        fail("Malformed tag", open, e.what());
      } catch (const std::logic_error& e) {
        fail("Malformed tag", open, e.what());
      }
      tag.first = open;
      tag.last = close;
      tags_.push_back(std::move(tag));
      from = close + 1;
    }
  }

  void buildBlocks() {
    for (std::size_t i = 0; i < tags_.size(); ++i) {
      const Tag& tag = tags_[i];
      if (tag.name.empty()) continue;
      Block block;
      block.opener = i;
      if (tag.group == kVarGroup || tag.group == kIncludeGroup) {
        block.begin = i;
        blocks_.push_back(block);
        continue;
      }
      if (tag.opens) block.begin = i;
      int depth = 0;
      for (std::size_t k = i + 1; k < tags_.size() && block.end == kNone; ++k) {
        const Tag& other = tags_[k];
        if (other.group == kVarGroup) continue;
        if (!other.name.empty()) {
          ++depth;
        } else if (other.closing && depth > 0) {
          --depth;
        } else if (other.nameless) {
          if (depth == 0) block.elseTag = k;
        } else if (other.closing) {
          if (other.group != tag.group) {
            fail("Block not properly terminated", tag.first,
                 "'" + tag.name + "' not terminated properly");
          }
          block.end = k;
        }
      }
      if (block.end == kNone) {
        const std::size_t at = block.begin == kNone ? kNone : tags_[block.begin].first;
        fail("Block not terminated", at, "'" + tag.name + "' not terminated");
      }
      blocks_.push_back(block);
    }
  }

  const std::string& fileName_;
  LineTable lines_;
  std::vector<Tag> tags_;      // by first offset
  std::vector<Block> blocks_;  // by opening tag
};

// Reads a whole file byte for byte; false when it cannot be opened or read.
bool ReadFile(const std::string& path, std::string* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes->clear();
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, got);
  const bool failed = std::ferror(file) != 0;  // a folder opens but does not read
  std::fclose(file);
  return !failed;
}

// Included files are read as text: a CR LF pair becomes one LF.
void CrLfToLf(std::string* text) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < text->size(); ++i) {
    if ((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n') continue;
    (*text)[out++] = (*text)[i];
  }
  text->resize(out);
}

// A name without "\" is taken relative to the template's folder; one with "\" as it is.
std::string IncludePath(const std::string& templateFile, const std::string& name) {
  if (name.find('\\') != std::string::npos) return name;
  const std::size_t slash = templateFile.find_last_of("\\/");
  if (slash == kNone) return name;
  return templateFile.substr(0, slash + 1) + name;
}

// Turns the checked tags into nodes. Blocks nest properly once every tag is matched, so a
// stack of open blocks is enough.
std::vector<Node> Compile(const std::string& text, const ParsedText& parsed) {
  enum class Role { kUnmatched, kBegin, kElse, kEnd };
  const std::vector<Tag>& tags = parsed.tags();
  std::vector<Role> roles(tags.size(), Role::kUnmatched);
  for (const Block& block : parsed.blocks()) {
    if (block.begin != kNone) roles[block.begin] = Role::kBegin;
    if (block.elseTag != kNone) roles[block.elseTag] = Role::kElse;
    if (block.end != kNone) roles[block.end] = Role::kEnd;
  }

  std::vector<Node> nodes;
  std::vector<std::size_t> open;
  std::size_t mergeFrom = 0;  // a text node before this index lies across a block edge
  auto addText = [&](std::size_t begin, std::size_t end) {
    if (begin >= end) return;
    if (nodes.size() > mergeFrom && nodes.back().kind == Node::Kind::kText &&
        nodes.back().textBegin + nodes.back().textLength == begin) {
      nodes.back().textLength += end - begin;
      return;
    }
    Node node;
    node.textBegin = begin;
    node.textLength = end - begin;
    nodes.push_back(std::move(node));
  };

  std::size_t cursor = 0;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const Tag& tag = tags[i];
    addText(cursor, tag.first);
    cursor = tag.last + 1;
    switch (roles[i]) {
      case Role::kUnmatched:
        assert(false && "every tag is matched before compiling");
        break;
      case Role::kBegin: {
        Node node;
        node.name = tag.name;
        node.loopVariable = FindLoopVariable(tag.name);
        if (tag.word == "VAR") {
          node.kind = Node::Kind::kVar;
          node.escape = tag.escape;
          nodes.push_back(std::move(node));
          break;
        }
        node.kind = tag.word == "LOOP" ? Node::Kind::kLoop
                    : tag.word == "IF" ? Node::Kind::kIf
                                       : Node::Kind::kUnless;
        node.elseAt = kNone;
        open.push_back(nodes.size());
        nodes.push_back(std::move(node));
        mergeFrom = nodes.size();
        break;
      }
      case Role::kElse: {
        assert(!open.empty());
        Node& owner = nodes[open.back()];
        if (owner.kind == Node::Kind::kLoop) {
          // A loop has no use for an ELSE: it stays in the text of every row.
          addText(tag.first, tag.last + 1);
        } else {
          owner.elseAt = nodes.size();
          mergeFrom = nodes.size();
        }
        break;
      }
      case Role::kEnd: {
        assert(!open.empty());
        Node& owner = nodes[open.back()];
        open.pop_back();
        owner.end = nodes.size();
        if (owner.elseAt == kNone) owner.elseAt = owner.end;
        mergeFrom = nodes.size();
        break;
      }
    }
  }
  addText(cursor, text.size());
  assert(open.empty());
  return nodes;
}

}  // namespace

Program LoadProgram(const std::string& fileName) {
  Program program;
  if (!ReadFile(fileName, &program.text)) {
    throw runtime_ex("Could not open template file", fileName);
  }
  // Each pass expands the includes found in the text so far, so included files may include
  // others; tags are scanned afresh so that lines and errors refer to the expanded text.
  for (int depth = 0;; ++depth) {
    ParsedText parsed(program.text, fileName);
    std::vector<const Tag*> includes;
    for (const Block& block : parsed.blocks()) {
      const Tag& tag = parsed.tags()[block.opener];
      if (tag.group == kIncludeGroup) includes.push_back(&tag);
    }
    if (includes.empty()) {
      parsed.checkMatched();
      program.nodes = Compile(program.text, parsed);
      return program;
    }
    if (depth == kMaxIncludeDepth) throw runtime_ex("Includes nested too deeply", fileName);

    std::string expanded;
    expanded.reserve(program.text.size());
    std::size_t copied = 0;
    for (const Tag* tag : includes) {
      std::string body;
      if (!ReadFile(IncludePath(fileName, tag->name), &body)) {
        throw runtime_ex("Could not open file for reading", fileName);
      }
      CrLfToLf(&body);
      expanded.append(program.text, copied, tag->first - copied);
      expanded += body;
      copied = tag->last + 1;
    }
    expanded.append(program.text, copied, kNone);
    program.text = std::move(expanded);
  }
}

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace tmpl
