#include "pages/tmpl/template_program.h"

#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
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

// Blocks render by recursion, one level per block: the bound keeps that recursion a small part
// of any thread's stack, whatever a template holds.
constexpr int kMaxBlockDepth = 200;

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

const TagKind& IncludeKind() {
  static const TagKind& include = *FindKind("TMPL_INCLUDE");
  return include;
}

void UpperAsciiInPlace(std::string* text) {
  for (char& c : *text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

bool IsTokenEnd(char c) { return c == '>' || c == '=' || c == '\'' || c == '"' || c == ' '; }

// Upper-cased tokens go into two buffers in turn: the previous token may stand in the other.
class TokenBuffers {
 public:
  std::string_view upper(std::string_view token) {
    bool lower = false;
    for (char c : token) lower = lower || (c >= 'a' && c <= 'z');
    if (!lower) return token;
    std::string& buffer = buffers_[next_];
    next_ ^= 1;
    buffer.assign(token);
    UpperAsciiInPlace(&buffer);
    return buffer;
  }

 private:
  std::string buffers_[2];
  int next_ = 0;
};

// Reads the words of one tag text, "<" to ">". Throws std::runtime_error or
// std::out_of_range whose message becomes the detail of a "Malformed tag" error.
Tag ReadTag(std::string_view raw) {
  // Tabs and line breaks vanish rather than separate, so words split by them run together.
  std::string joined;
  std::string_view text = raw;
  for (char c : raw) {
    if (c == '\t' || c == '\r' || c == '\n') {
      joined.reserve(raw.size());
      for (char k : raw) {
        if (k != '\t' && k != '\r' && k != '\n') joined += k;
      }
      text = joined;
      break;
    }
  }

  // The current word is always a known tag name or none.
  const TagKind* word = nullptr;
  TokenBuffers buffers;
  std::string_view previous;
  std::string name, escape;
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
    std::size_t stop;
    std::string_view token;
    if (IsAsciiLetter(c) || c == '_') {
      stop = i;
      while (!IsTokenEnd(text[stop])) ++stop;  // the final ">" always stops it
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
    token = token.substr(0, kept + 1);
    // An include's file name keeps its case.
    if (word != &IncludeKind()) token = buffers.upper(token);

    // The rules apply in this order and later ones may overrule earlier ones.
    if (const TagKind* kind = FindKind(token)) word = kind;
    if (const TagKind* kind = FindKind(previous)) {
      word = kind;
      if (!IsAttributeWord(token)) name.assign(token);
    }
    if (previous == "ESCAPE" || previous == "ESC") {
      escape.assign(token);
      hasEscape = true;
    }
    if (previous == "NAME") name.assign(token);
    if (previous == "/") {
      word = FindKind(token);
      if (word == nullptr) throw std::runtime_error("Improper tag termination");
      break;
    }
    previous = token;
    i = stop + 1;
  }
  if (name.empty() && previous != "/" && (word == nullptr || word->tagName != "TMPL_ELSE")) {
    name.assign(previous);
  }

  Tag tag;
  if (word != nullptr) {
    tag.group = word->group;
    tag.word = word->word;
    tag.opens = word->opens;
  }
  tag.name = std::move(name);
  tag.closing = closing;
  tag.nameless = !closing && word != nullptr && tag.name.empty();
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
// line break or after the last one has line 0. Counted only when an error needs it.
int LineOf(std::string_view text, std::size_t offset) {
  if (offset >= text.size() || text[offset] == '\r' || text[offset] == '\n') return 0;
  if (text.find_first_of("\r\n", offset) == kNone) return 0;
  int line = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\r' || text[i] == '\n') ++line;
  }
  return line;
}

[[noreturn]] void Fail(const char* message, const std::string& text, std::size_t offset,
                       const std::string& fileName, const std::string& detail) {
  throw syntax_ex(message, fileName, LineOf(text, offset), detail);
}

// Finds "TMPL_" in any letter case from `from`; kNone when there is none. The "_" is far
// rarer in pages than the letters, so the search runs from one "_" to the next.
std::size_t FindPrefix(std::string_view text, std::size_t from) {
  std::size_t at = from + kPrefix.size() - 1;
  while (at < text.size()) {
    const void* underscore = std::memchr(text.data() + at, '_', text.size() - at);
    if (underscore == nullptr) return kNone;
    at = static_cast<std::size_t>(static_cast<const char*>(underscore) - text.data());
    if ((text[at - 4] & 0xDF) == 'T' && (text[at - 3] & 0xDF) == 'M' &&
        (text[at - 2] & 0xDF) == 'P' && (text[at - 1] & 0xDF) == 'L') {
      return at - 4;
    }
    ++at;
  }
  return kNone;
}

// The first tag of text at or after `from` into *tag; false when there is none. Only a "<"
// after `from` (the end of the previous tag) counts: one inside or before that tag would make
// two tags overlap and render into each other.
bool NextTag(const std::string& text, std::size_t from, const std::string& fileName, Tag* tag) {
  const std::size_t prefix = FindPrefix(text, from);
  if (prefix == kNone) return false;
  std::size_t open = kNone;
  for (std::size_t i = prefix; i > from; --i) {
    if (text[i - 1] == '<') {
      open = i - 1;
      break;
    }
  }
  if (open == kNone)
    Fail("Malformed tag", text, prefix, fileName, "Could not locate opening bracket");
  const std::size_t close = text.find('>', prefix);
  if (close == kNone)
    Fail("Malformed tag", text, prefix, fileName, "Could not locate closing bracket");
  try {
    *tag = ReadTag(std::string_view(text).substr(open, close - open + 1));
  } catch (const std::runtime_error& e) {
    Fail("Malformed tag", text, open, fileName, e.what());
  } catch (const std::logic_error& e) {
    Fail("Malformed tag", text, open, fileName, e.what());
  }
  tag->first = open;
  tag->last = close;
  return true;
}

// Every tag of text, by first offset.
std::vector<Tag> ScanTags(const std::string& text, const std::string& fileName) {
  std::vector<Tag> tags;
  Tag tag;
  for (std::size_t from = 0; NextTag(text, from, fileName, &tag); from = tag.last + 1) {
    tags.push_back(std::move(tag));
  }
  return tags;
}

// Pairs the tags into blocks, in the order of their opening tags. A block holding blocks nested
// kMaxBlockDepth deep is refused as soon as its scan reaches that depth, so that pairing costs
// at most that many steps per tag.
std::vector<Block> BuildBlocks(const std::vector<Tag>& tags, const std::string& text,
                               const std::string& fileName) {
  std::vector<Block> blocks;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const Tag& tag = tags[i];
    if (tag.name.empty()) continue;
    Block block;
    block.opener = i;
    if (tag.group == kVarGroup || tag.group == kIncludeGroup) {
      block.begin = i;
      blocks.push_back(block);
      continue;
    }
    if (tag.opens) block.begin = i;
    int depth = 0;
    for (std::size_t k = i + 1; k < tags.size() && block.end == kNone; ++k) {
      const Tag& other = tags[k];
      if (other.group == kVarGroup) continue;
      if (!other.name.empty()) {
        if (++depth >= kMaxBlockDepth) {
          Fail("Blocks nested too deeply", text, other.first, fileName,
               "'" + other.name + "' is nested more than " + std::to_string(kMaxBlockDepth) +
                   " blocks deep");
        }
      } else if (other.closing && depth > 0) {
        --depth;
      } else if (other.nameless) {
        if (depth == 0) block.elseTag = k;
      } else if (other.closing) {
        if (other.group != tag.group) {
          Fail("Block not properly terminated", text, tag.first, fileName,
               "'" + tag.name + "' not terminated properly");
        }
        block.end = k;
      }
    }
    if (block.end == kNone) {
      const std::size_t at = block.begin == kNone ? kNone : tags[block.begin].first;
      Fail("Block not terminated", text, at, fileName, "'" + tag.name + "' not terminated");
    }
    blocks.push_back(block);
  }
  return blocks;
}

// Every tag must begin, divide or end a block; the first that does not is reported.
void CheckMatched(const std::vector<Tag>& tags, const std::vector<Block>& blocks,
                  const std::string& text, const std::string& fileName) {
  std::vector<bool> matched(tags.size(), false);
  for (const Block& block : blocks) {
    for (std::size_t index : {block.begin, block.elseTag, block.end}) {
      if (index != kNone) matched[index] = true;
    }
  }
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (!matched[i]) {
      Fail("Unmatched tag", text, tags[i].first, fileName,
           "Unmatched '" + std::string(tags[i].word) + "' tag");
    }
  }
}

// Reads a whole file byte for byte; false when it cannot be opened or read.
bool ReadFile(const std::string& path, std::string* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  // Sized by the file, one byte more to see its end, so that it is read in one call.
  struct stat info;
  std::size_t room = 65536;
  if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode)) {
    room = static_cast<std::size_t>(info.st_size) + 1;
  }
  bytes->resize(room);
  std::size_t size = 0;
  for (;;) {
    size += std::fread(&(*bytes)[size], 1, bytes->size() - size, file);
    if (size < bytes->size()) break;
    bytes->resize(bytes->size() * 2);  // the file grew while it was read
  }
  bytes->resize(size);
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

// Replaces each include tag of *text (tags[includes[k]]) by its file's text, and *tags by the
// tags of the new text: exactly the tags a scan of the whole new text finds, with only the
// included texts scanned. The stretches between them are the old text, whose old tags stand;
// the scan goes on past an included text until it finds one of those old tags, from which on
// the tags of the stretch are the old ones moved by the change in length before them.
void ExpandIncludes(std::string* text, std::vector<Tag>* tags,
                    const std::vector<std::size_t>& includes, const std::string& fileName) {
  std::vector<Tag>& old = *tags;  // moved from once copied; their offsets stay
  std::vector<std::string> bodies(includes.size());
  std::size_t grown = text->size();
  for (std::size_t k = 0; k < includes.size(); ++k) {
    const Tag& include = old[includes[k]];
    if (!ReadFile(IncludePath(fileName, include.name), &bodies[k])) {
      throw runtime_ex("Could not open file for reading", fileName);
    }
    CrLfToLf(&bodies[k]);
    grown += bodies[k].size();
  }

  // Stretch k of the old text follows include k - 1 (stretch 0 begins the text) and moves by
  // shift[k]; it begins at begins[k] in the new text.
  std::string expanded;
  expanded.reserve(grown);
  std::vector<std::ptrdiff_t> shift(includes.size() + 1, 0);
  std::vector<std::size_t> begins(includes.size() + 1, 0);
  std::size_t copied = 0;
  for (std::size_t k = 0; k < includes.size(); ++k) {
    const Tag& include = old[includes[k]];
    expanded.append(*text, copied, include.first - copied);
    expanded += bodies[k];
    copied = include.last + 1;
    begins[k + 1] = expanded.size();
    shift[k + 1] =
        static_cast<std::ptrdiff_t>(expanded.size()) - static_cast<std::ptrdiff_t>(copied);
  }
  expanded.append(*text, copied, kNone);

  // The old tags of stretch k: [firstOld[k], endOld[k]).
  auto firstOld = [&](std::size_t k) { return k == 0 ? 0 : includes[k - 1] + 1; };
  auto endOld = [&](std::size_t k) { return k < includes.size() ? includes[k] : old.size(); };
  auto moved = [&](std::size_t offset, std::size_t k) {
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset) + shift[k]);
  };
  std::vector<Tag> fresh;
  fresh.reserve(old.size());
  auto take = [&](std::size_t j, std::size_t k) {
    fresh.push_back(std::move(old[j]));
    fresh.back().first = moved(fresh.back().first, k);
    fresh.back().last = moved(fresh.back().last, k);
  };

  for (std::size_t j = 0; j < endOld(0); ++j) take(j, 0);
  std::size_t from = fresh.empty() ? 0 : fresh.back().last + 1;
  Tag tag;
  while (NextTag(expanded, from, fileName, &tag)) {
    // The stretch the tag begins in, if it begins in one after an included text.
    const std::size_t k = static_cast<std::size_t>(
        std::upper_bound(begins.begin() + 1, begins.end(), tag.first) - begins.begin() - 1);
    const std::size_t stretchEnd =
        k < includes.size() ? moved(old[includes[k]].first, k) : expanded.size();
    if (k > 0 && tag.first < stretchEnd) {
      auto same = std::lower_bound(
          old.begin() + firstOld(k), old.begin() + endOld(k), tag.first,
          [&](const Tag& t, std::size_t first) { return moved(t.first, k) < first; });
      if (same != old.begin() + endOld(k) && moved(same->first, k) == tag.first &&
          moved(same->last, k) == tag.last) {
        for (auto j = static_cast<std::size_t>(same - old.begin()); j < endOld(k); ++j) take(j, k);
        from = fresh.back().last + 1;
        continue;
      }
    }
    from = tag.last + 1;
    fresh.push_back(std::move(tag));
  }
  *text = std::move(expanded);
  *tags = std::move(fresh);
}

// Turns the checked tags into nodes. Blocks nest properly once every tag is matched, so a
// stack of open blocks is enough.
std::vector<Node> Compile(const std::string& text, const std::vector<Tag>& tags,
                          const std::vector<Block>& blocks) {
  enum class Role { kUnmatched, kBegin, kElse, kEnd };
  std::vector<Role> roles(tags.size(), Role::kUnmatched);
  for (const Block& block : blocks) {
    if (block.begin != kNone) roles[block.begin] = Role::kBegin;
    if (block.elseTag != kNone) roles[block.elseTag] = Role::kElse;
    if (block.end != kNone) roles[block.end] = Role::kEnd;
  }

  // At most a text before each tag and after the last, and a node for each tag.
  std::vector<Node> nodes;
  nodes.reserve(2 * tags.size() + 1);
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
  // others. Blocks are paired afresh on each pass, so that lines and errors refer to the text
  // of that pass, but the text is scanned for tags only once: after the first scan only the
  // included texts are.
  std::vector<Tag> tags = ScanTags(program.text, fileName);
  for (int depth = 0;; ++depth) {
    const std::vector<Block> blocks = BuildBlocks(tags, program.text, fileName);
    std::vector<std::size_t> includes;
    for (const Block& block : blocks) {
      if (tags[block.opener].group == kIncludeGroup) includes.push_back(block.opener);
    }
    if (includes.empty()) {
      CheckMatched(tags, blocks, program.text, fileName);
      program.nodes = Compile(program.text, tags, blocks);
      return program;
    }
    if (depth == kMaxIncludeDepth) throw runtime_ex("Includes nested too deeply", fileName);
    ExpandIncludes(&program.text, &tags, includes, fileName);
  }
}

std::string UpperAscii(std::string text) {
  UpperAsciiInPlace(&text);
  return text;
}

}  // namespace tmpl
