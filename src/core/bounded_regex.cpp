#include "core/bounded_regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace core {

namespace {

// PCRE2's own limits apply to each start position; the counted work below bounds the whole
// search. Steps of the matcher at one start position:
constexpr uint32_t kMatchLimit = 1000000;
// Nested backtracking points; a group repeated once per character of 4 KB of text takes a few
// per character.
constexpr uint32_t kDepthLimit = 100000;
// The matcher's frames live on the heap, never on the thread's stack; this bounds them (KiB).
constexpr uint32_t kHeapLimitKiB = 64 * 1024;

// The weights of counted work. Each item the matcher tries costs one unit, and one more for
// every kCapturesPerStepWork capture groups, whose offsets each backtracking frame copies.
// Moving over the text costs a unit a byte, counted as the distance between the positions of
// successive items (a repeat or a look-ahead may scan the rest of the text in one item). Heap
// taken for frames costs a unit every kHeapBytesPerWork bytes: fresh memory is the dearest work
// of a deeply nested match.
constexpr uint64_t kCapturesPerStepWork = 16;
constexpr uint64_t kHeapBytesPerWork = 32;
// Walking over a few alternatives or ends of groups costs the matcher about what one item does:
// an item's step covers up to this many, and only a longer walk is charged, all of it.
constexpr uint64_t kWalkWithinAStep = 8;

// "$" only at the end of the text, as in ECMAScript; a callout before every item, which counts
// the work. No auto-possessification: it changes no match, only the steps of a search, which are
// counted anyway, but its time grows with the square of a pattern that repeats a starred or
// optional atom in nested copies, so that a pattern of a few bytes would take a millisecond to
// build. Without it a build takes time in proportion to its source and compiled sizes.
constexpr uint32_t kCompileOptions =
    PCRE2_DOLLAR_ENDONLY | PCRE2_AUTO_CALLOUT | PCRE2_NO_AUTO_POSSESS;

// PCRE2's analysis of how a match must start misreads a pattern that opens with a look-ahead
// (it skips the byte the look-ahead tested) and a group repeated {0} that holds "^" (it takes
// the whole pattern as anchored). An empty group in front leaves it nothing to conclude from
// the first item, and keeps the shortcut of a byte that every match needs.
constexpr char kTranslatedPrefix[] = "(?:)";

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// c as PCRE2 reads that one byte in a class or outside: letters and digits as they are, other
// printable ASCII after a backslash (which PCRE2 always reads as that byte itself), anything
// else as \xhh. The shorter the translation, the sooner a pattern of literals is built.
void AppendByte(std::string& out, unsigned char c) {
  if (IsAsciiAlnum(c)) {
    out += static_cast<char>(c);
    return;
  }
  if (c >= 0x20 && c < 0x7F) {
    out += '\\';
    out += static_cast<char>(c);
    return;
  }
  static const char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

// One escape ("\" and what follows), read as the ECMAScript grammar of std::regex reads it.
struct Escape {
  enum Kind { kByte, kClass, kWordBoundary, kBackReference, kBad } kind = kBad;
  unsigned char byte = 0;  // kByte
  char letter = 0;         // kClass: d D s S w W; kWordBoundary: b B
  size_t group = 0;        // kBackReference
};

// Reads the escape whose "\" is at pattern[*at - 1]; *at moves past it.
Escape ReadEscape(const std::string& pattern, size_t* at, bool inClass) {
  Escape escape;
  size_t& i = *at;
  if (i >= pattern.size()) return escape;
  const char c = pattern[i++];
  escape.kind = Escape::kByte;
  // The control escapes ("\b" is one only inside a class, below).
  static const char kControls[][2] = {{'0', '\0'}, {'f', '\f'}, {'n', '\n'},
                                      {'r', '\r'}, {'t', '\t'}, {'v', '\v'}};
  for (const auto& control : kControls) {
    if (c == control[0]) {
      escape.byte = static_cast<unsigned char>(control[1]);
      return escape;
    }
  }
  if (c == 'b' && inClass) {
    escape.byte = '\b';
  } else if (c == 'b' || c == 'B') {
    escape.kind = inClass ? Escape::kBad : Escape::kWordBoundary;
    escape.letter = c;
  } else if (c == 'd' || c == 'D' || c == 's' || c == 'S' || c == 'w' || c == 'W') {
    escape.kind = Escape::kClass;
    escape.letter = c;
  } else if (c == 'c') {
    // "\c" takes the next byte as it is.
    if (i >= pattern.size()) return Escape();
    escape.byte = static_cast<unsigned char>(pattern[i++]);
  } else if (c == 'x' || c == 'u') {
    // Two or four hexadecimal digits; a character beyond a byte keeps its low byte.
    const size_t digits = c == 'x' ? 2 : 4;
    unsigned value = 0;
    for (size_t k = 0; k < digits; ++k) {
      if (i >= pattern.size() || !IsHexDigit(pattern[i])) return Escape();
      value = value * 16 + static_cast<unsigned>(HexValue(pattern[i++]));
    }
    escape.byte = static_cast<unsigned char>(value & 0xFF);
  } else if (c >= '1' && c <= '9') {
    if (inClass) return Escape();
    escape.kind = Escape::kBackReference;
    escape.group = static_cast<size_t>(c - '0');
    while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') {
      escape.group = escape.group * 10 + static_cast<size_t>(pattern[i++] - '0');
      if (escape.group > pattern.size()) return Escape();  // more than any pattern has
    }
  } else {
    escape.byte = static_cast<unsigned char>(c);  // any other escaped byte stands for itself
  }
  return escape;
}

// The ECMAScript pattern rewritten for PCRE2 with the same meaning, or false when std::regex
// would refuse it (or it uses what PCRE2 cannot express alike: collating elements). Every
// literal byte other than a letter or digit is written out escaped (AppendByte), so nothing of
// PCRE2's own syntax can come through.
class Translator {
 public:
  explicit Translator(const std::string& pattern) : pattern_(pattern) {}

  bool run(std::string* out) {
    while (i_ < pattern_.size()) {
      if (!step()) return false;
    }
    if (!open_.empty()) return false;
    *out = std::move(out_);
    return true;
  }

 private:
  struct OpenGroup {
    size_t outAt;   // where the group begins in out_
    size_t number;  // capture group number; 0 when it captures nothing
    bool lookahead;
  };

  // The last thing written was an atom that begins at atomAt_ and may be repeated.
  void atom(size_t at) {
    atomAt_ = at;
    canRepeat_ = true;
    repeated_ = false;
  }
  void assertion() { canRepeat_ = false; }

  bool step() {
    const size_t at = out_.size();
    const char c = pattern_[i_++];
    switch (c) {
      case '\\': {
        const Escape escape = ReadEscape(pattern_, &i_, false);
        switch (escape.kind) {
          case Escape::kByte:
            AppendByte(out_, escape.byte);
            atom(at);
            return true;
          case Escape::kClass:
            out_ += '\\';
            out_ += escape.letter;
            atom(at);
            return true;
          case Escape::kWordBoundary:
            out_ += '\\';
            out_ += escape.letter;
            assertion();
            return true;
          case Escape::kBackReference:
            // Only to a group that has been closed before it.
            if (escape.group == 0 || escape.group > groups_) return false;
            for (const OpenGroup& group : open_) {
              if (group.number == escape.group) return false;
            }
            out_ += "\\g{" + std::to_string(escape.group) + "}";
            atom(at);
            return true;
          case Escape::kBad:
            return false;
        }
        return false;
      }
      case '.':
        out_ += "[^\\n\\r]";
        atom(at);
        return true;
      case '^':
      case '$':
        out_ += c;
        assertion();
        return true;
      case '|':
        out_ += c;
        assertion();
        return true;
      case '(': {
        OpenGroup group{at, 0, false};
        if (i_ < pattern_.size() && pattern_[i_] == '?') {
          const char kind = i_ + 1 < pattern_.size() ? pattern_[i_ + 1] : '\0';
          if (kind != ':' && kind != '=' && kind != '!') return false;
          group.lookahead = kind != ':';
          out_ += "(?";
          out_ += kind;
          i_ += 2;
        } else {
          group.number = ++groups_;
          out_ += '(';
        }
        open_.push_back(group);
        assertion();
        return true;
      }
      case ')': {
        if (open_.empty()) return false;
        const OpenGroup group = open_.back();
        open_.pop_back();
        out_ += ')';
        if (group.lookahead) {
          assertion();
        } else {
          atom(group.outAt);
        }
        return true;
      }
      case '[':
        if (!bracket()) return false;
        atom(at);
        return true;
      case '*':
      case '+':
      case '?':
        return repeat(std::string(1, c));
      case '{': {
        // "{n}", "{n,}" or "{n,m}" with n <= m; any other brace is refused.
        size_t j = i_;
        const auto number = [&](size_t* value) {
          const size_t from = j;
          *value = 0;
          while (j < pattern_.size() && pattern_[j] >= '0' && pattern_[j] <= '9') {
            *value = *value * 10 + static_cast<size_t>(pattern_[j++] - '0');
            if (*value > 65535) return false;
          }
          return j > from;
        };
        size_t low = 0;
        size_t high = 0;
        if (!number(&low)) return false;
        std::string counts = "{" + std::to_string(low);
        if (j < pattern_.size() && pattern_[j] == ',') {
          ++j;
          counts += ",";
          if (j < pattern_.size() && pattern_[j] != '}') {
            if (!number(&high) || high < low) return false;
            counts += std::to_string(high);
          }
        }
        if (j >= pattern_.size() || pattern_[j] != '}') return false;
        i_ = j + 1;
        return repeat(counts + "}");
      }
      default:
        AppendByte(out_, static_cast<unsigned char>(c));
        atom(at);
        return true;
    }
  }

  // Repeats the atom before; a quantifier after a quantifier repeats the repeated atom again,
  // which PCRE2 would read as possessive or refuse, so the first is grouped.
  bool repeat(const std::string& quantifier) {
    if (!canRepeat_) return false;
    if (repeated_) {
      out_.insert(atomAt_, "(?:");
      out_ += ')';
    }
    out_ += quantifier;
    if (i_ < pattern_.size() && pattern_[i_] == '?') {
      out_ += '?';
      ++i_;
    }
    repeated_ = true;
    return true;
  }

  // The bracket expression whose "[" was just read, written out as a class of single bytes,
  // ranges and class escapes.
  bool bracket() {
    std::string items;
    bool negated = false;
    if (i_ < pattern_.size() && pattern_[i_] == '^') {
      negated = true;
      ++i_;
    }
    // A byte read but not yet written: it may begin a range.
    bool pending = false;
    unsigned char last = 0;
    bool lastWasClass = false;
    bool first = true;
    const auto flush = [&] {
      if (pending) AppendByte(items, last);
      pending = false;
    };
    const auto setByte = [&](unsigned char b) {
      flush();
      pending = true;
      last = b;
      lastWasClass = false;
    };
    for (;;) {
      if (i_ >= pattern_.size()) return false;
      const char c = pattern_[i_++];
      if (c == ']') break;
      if (c == '-' && !first) {
        if (i_ >= pattern_.size()) return false;
        if (pattern_[i_] == ']') {  // "-]": a plain "-"
          ++i_;
          flush();
          AppendByte(items, '-');
          break;
        }
        if (lastWasClass) return false;
        if (pending) {
          unsigned char high = 0;
          if (pattern_[i_] == '-') {
            ++i_;
            high = '-';
          } else if (!readClassByte(&high)) {
            return false;
          }
          if (!appendRange(items, last, high)) return false;
          pending = false;
          continue;
        }
        setByte('-');
        continue;
      }
      first = false;
      if (c == '-') {
        setByte('-');
        continue;
      }
      if (c == '[' && i_ < pattern_.size() &&
          (pattern_[i_] == ':' || pattern_[i_] == '.' || pattern_[i_] == '=')) {
        if (pattern_[i_] != ':') return false;  // collating elements and equivalence classes
        const size_t end = pattern_.find(":]", i_ + 1);
        if (end == std::string::npos) return false;
        const std::string name = pattern_.substr(i_ + 1, end - i_ - 1);
        i_ = end + 2;
        flush();
        if (!appendClassName(items, name)) return false;
        lastWasClass = true;
        continue;
      }
      if (c == '\\') {
        const Escape escape = ReadEscape(pattern_, &i_, true);
        if (escape.kind == Escape::kClass) {
          flush();
          items += '\\';
          items += escape.letter;
          lastWasClass = true;
          continue;
        }
        if (escape.kind != Escape::kByte) return false;
        setByte(escape.byte);
        continue;
      }
      setByte(static_cast<unsigned char>(c));
    }
    flush();
    if (items.empty()) {
      // "[]" matches nothing and "[^]" any byte; spelled out, as PCRE2 reads "[]*" as a failure.
      out_ += negated ? "[\\x00-\\xff]" : "[^\\x00-\\xff]";
      return true;
    }
    out_ += negated ? "[^" : "[";
    out_ += items;
    out_ += ']';
    return true;
  }

  // One byte of a class that ends a range: a plain byte or a byte escape.
  bool readClassByte(unsigned char* byte) {
    const char c = pattern_[i_++];
    if (c == ']') return false;
    if (c == '[' && i_ < pattern_.size() &&
        (pattern_[i_] == ':' || pattern_[i_] == '.' || pattern_[i_] == '=')) {
      return false;
    }
    if (c != '\\') {
      *byte = static_cast<unsigned char>(c);
      return true;
    }
    const Escape escape = ReadEscape(pattern_, &i_, true);
    if (escape.kind != Escape::kByte) return false;
    *byte = escape.byte;
    return true;
  }

  // std::regex compares the ends of a range as signed chars: a range from a byte of 0x80 or
  // more to one below wraps round through 0xFF and 0, the other way it is refused.
  static bool appendRange(std::string& items, unsigned char low, unsigned char high) {
    const auto signedLow = static_cast<signed char>(low);
    const auto signedHigh = static_cast<signed char>(high);
    if (signedLow > signedHigh) return false;
    if (low >= 0x80 && high < 0x80) {
      AppendByte(items, low);
      items += "-\\xff\\x00-";
      AppendByte(items, high);
      return true;
    }
    AppendByte(items, low);
    items += '-';
    AppendByte(items, high);
    return true;
  }

  static bool appendClassName(std::string& items, const std::string& name) {
    static const char* const kNames[] = {"alnum", "alpha", "blank", "cntrl", "digit", "graph",
                                         "lower", "print", "punct", "space", "upper", "xdigit"};
    for (const char* known : kNames) {
      if (name == known) {
        items += "[:" + name + ":]";
        return true;
      }
    }
    if (name == "d" || name == "s" || name == "w") {
      items += "\\" + name;
      return true;
    }
    return false;
  }

  const std::string& pattern_;
  size_t i_ = 0;
  std::string out_;
  std::vector<OpenGroup> open_;
  size_t groups_ = 0;       // capture groups opened so far
  size_t atomAt_ = 0;       // where the last atom begins in out_
  bool canRepeat_ = false;  // the last thing written was an atom
  bool repeated_ = false;   // ... and a quantifier already follows it
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The work of one search: counted in a callout before every item the matcher tries and in
// every heap allocation of the match, against a limit fixed before the search.
struct SearchWork {
  const std::string& pattern;              // as compiled
  const std::vector<uint32_t>& groupWork;  // GroupWork(pattern)
  size_t textSize;
  uint64_t stepWork;  // what trying one item costs
  uint64_t limit;
  uint64_t spent = 0;
  size_t lastPosition = 0;

  // False once the search has spent more than its limit.
  bool charge(uint64_t work) {
    spent += work;
    return spent <= limit;
  }
};

// The decimal number whose digits begin at pattern[*at], before end; *at moves past them. 0 when
// there are none.
uint64_t ReadNumber(const std::string& pattern, size_t* at, size_t end) {
  uint64_t number = 0;
  for (; *at < end && IsDigit(pattern[*at]); ++*at) {
    number = number * 10 + static_cast<uint64_t>(pattern[*at] - '0');
  }
  return number;
}

// The least number of times the quantifier pattern[from, end) of an item repeats it: 1 for none
// and "+", 0 for "*" and "?", m for "{m}", "{m,}" and "{m,n}"; a lazy "?" after it changes
// nothing.
uint64_t RepeatMinimum(const std::string& pattern, size_t from, size_t end) {
  if (from >= end) return 1;
  if (pattern[from] == '*' || pattern[from] == '?') return 0;
  if (pattern[from] != '{') return 1;
  ++from;
  return ReadNumber(pattern, &from, end);
}

// What the next item may compare before a later callout sees the position move, never more than
// the text left after the position:
// - a back-reference ("\g{N}", as the translation writes it, repeated or not) compares its group
//   once for each repetition of its minimum, and once at least (a repeat past its minimum ends
//   on a failed comparison); a group longer than the text left fails, and an empty one matches,
//   without comparing anything;
// - a repeat with a minimum ("x{m}", "x{m,}", "x{m,n}", lazy or not) up to m bytes before it
//   fails.
// Whatever a repeat takes past its minimum moves the position, which the next callout counts; a
// group's own items each have their callout.
uint64_t ItemScanWork(const std::string& pattern, const pcre2_callout_block& block,
                      size_t textSize) {
  const size_t at = block.pattern_position;
  const size_t end = at + block.next_item_length;
  if (block.next_item_length < 2 || end > pattern.size()) return 0;
  const uint64_t left = block.current_position < textSize ? textSize - block.current_position : 0;
  if (pattern[at] == '\\' && pattern[at + 1] == 'g') {
    size_t i = at + 3;
    const uint64_t group = ReadNumber(pattern, &i, end);
    if (group >= block.capture_top) return 0;
    const PCRE2_SIZE groupStart = block.offset_vector[2 * group];
    const PCRE2_SIZE groupEnd = block.offset_vector[2 * group + 1];
    if (groupStart == PCRE2_UNSET || groupEnd <= groupStart) return 0;
    const uint64_t length = groupEnd - groupStart;
    if (length > left) return 0;
    // i is at the brace that closes the group number; the quantifier follows it.
    const uint64_t times = std::max<uint64_t>(RepeatMinimum(pattern, i + 1, end), 1);
    return times > left / length ? left : times * length;
  }
  if (pattern[at] == '(' || pattern[at] == ')') return 0;
  size_t close = end;
  if (pattern[close - 1] == '?') --close;
  if (close <= at || pattern[close - 1] != '}') return 0;
  const size_t open = pattern.rfind('{', close - 1);
  if (open == std::string::npos || open < at) return 0;
  return std::min<uint64_t>(RepeatMinimum(pattern, open, close), left);
}

// The quantifier that follows a group's ")" at pattern[at]: how many nested optional copies of
// the group PCRE2 compiles for it. "{m,n}" is compiled as m copies and then n - m copies nested
// in each other, each optional ("?" as {0,1}); "*", "+" and "{m,}" loop instead, and "{m}" is m
// copies one after the other.
uint64_t NestedCopies(const std::string& pattern, size_t at) {
  if (at >= pattern.size()) return 0;
  if (pattern[at] == '?') return 1;
  if (pattern[at] != '{') return 0;
  const size_t comma = pattern.find_first_of(",}", at);
  if (comma == std::string::npos || pattern[comma] != ',' || comma + 1 >= pattern.size() ||
      !IsDigit(pattern[comma + 1])) {
    return 0;
  }
  const uint64_t low = RepeatMinimum(pattern, at, comma);
  size_t from = comma + 1;
  const uint64_t high = ReadNumber(pattern, &from, pattern.size());
  return high > low ? high - low : 0;
}

// What the matcher may do after the callout of an item and before the next one, beyond one step,
// because of the group it belongs to: work the position does not show, by the item's position in
// the compiled pattern.
// - It walks over a group's alternatives one by one: past a "|" (an alternative that matched)
//   over the alternatives after it; at the "(" of a group whose quantifier allows 0 repetitions
//   ("?", "*", "{0,...}", lazy or not) over all of them, to skip the group when it fails or is
//   put off; at the ")" of a group with nested optional copies the same for the next copy; at
//   the ")" of a look-ahead that matched over all of them twice, to drop its other branches and
//   to go on after it.
// - Leaving the innermost of a group's nested optional copies (NestedCopies) passes the end of
//   every copy around it: on the way out after its ")", and after its alternatives have all
//   failed, once for each time the copy was entered, which its first item's callout marks.
// Every "(", "|" and ")" of the translation not after a backslash is syntax: literal bytes are
// written escaped, in classes too.
std::vector<uint32_t> GroupWork(const std::string& pattern) {
  struct Open {
    size_t at;     // the "(", or pattern.size() for the pattern as a whole
    size_t first;  // where its first item is
    bool lookahead;
    std::vector<size_t> bars;
  };
  // Summed in place, held at UINT32_MAX: no charge comes near it before a search's limit.
  std::vector<uint32_t> work(pattern.size(), 0);
  const auto add = [&work](size_t at, uint64_t more) {
    work[at] = static_cast<uint32_t>(std::min<uint64_t>(work[at] + more, UINT32_MAX));
  };
  const auto close = [&add, &work](const Open& group, bool skippable) {
    const uint64_t alternatives = group.bars.size();
    if (skippable && group.at < work.size()) add(group.at, alternatives);
    for (uint64_t k = 0; k < alternatives; ++k) add(group.bars[k], alternatives - 1 - k);
    return alternatives;
  };
  std::vector<Open> open;
  open.push_back({pattern.size(), 0, false, {}});
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      ++i;  // the letter of the escape; what follows it is digits, hex digits or braces
    } else if (c == '[') {
      // A class: escapes, bytes, ranges and "[:name:]" up to its unescaped "]".
      for (++i; i < pattern.size() && pattern[i] != ']'; ++i) {
        if (pattern[i] == '\\') {
          ++i;
        } else if (pattern[i] == '[' && i + 1 < pattern.size() && pattern[i + 1] == ':') {
          i = std::min(pattern.find(":]", i + 2), pattern.size() - 1) + 1;
        }
      }
    } else if (c == '(') {
      // "(?:", "(?=" and "(?!" open with three bytes, a capture group with one.
      const bool marked = i + 1 < pattern.size() && pattern[i + 1] == '?';
      const bool lookahead =
          marked && i + 2 < pattern.size() && (pattern[i + 2] == '=' || pattern[i + 2] == '!');
      open.push_back({i, i + (marked ? 3 : 1), lookahead, {}});
    } else if (c == '|') {
      open.back().bars.push_back(i);
    } else if (c == ')' && open.size() > 1) {
      const Open& group = open.back();
      // Only a group that may repeat 0 times is ever skipped.
      const uint64_t alternatives =
          close(group, RepeatMinimum(pattern, i + 1, pattern.size()) == 0);
      const uint64_t copies = NestedCopies(pattern, i + 1);
      if (group.lookahead) add(i, 2 * alternatives);
      if (copies > 0) {
        add(i, alternatives + copies);
        if (group.first < work.size()) add(group.first, copies);
      }
      open.pop_back();
    }
  }
  close(open.front(), false);
  for (uint32_t& charge : work) {
    if (charge <= kWalkWithinAStep) charge = 0;
  }
  return work;
}

int CountItem(pcre2_callout_block* block, void* data) {
  SearchWork& work = *static_cast<SearchWork*>(data);
  const size_t position = block->current_position;
  const uint64_t moved =
      position > work.lastPosition ? position - work.lastPosition : work.lastPosition - position;
  work.lastPosition = position;
  const size_t at = block->pattern_position;
  const uint64_t groupWork = at < work.groupWork.size() ? work.groupWork[at] : 0;
  const uint64_t cost =
      work.stepWork + moved + groupWork + ItemScanWork(work.pattern, *block, work.textSize);
  return work.charge(cost) ? 0 : PCRE2_ERROR_CALLOUT;
}

void* ChargedMalloc(size_t size, void* data) {
  SearchWork& work = *static_cast<SearchWork*>(data);
  if (!work.charge(size / kHeapBytesPerWork)) return nullptr;
  return std::malloc(size);
}

void ChargedFree(void* block, void* /*data*/) { std::free(block); }

// text searched (or matched whole) with code, whose pattern has captures capture groups, every
// allocation and item charged to work.
BoundedRegex::Outcome MatchCounted(const pcre2_code* code, uint32_t captures,
                                   const std::string& text, bool whole, SearchWork* work,
                                   std::vector<BoundedRegex::Group>* groups) {
  using Outcome = BoundedRegex::Outcome;
  // Everything the match allocates is charged to this search, so each search has its own
  // contexts; the compiled pattern is shared.
  std::unique_ptr<pcre2_general_context, void (*)(pcre2_general_context*)> general(
      pcre2_general_context_create(&ChargedMalloc, &ChargedFree, work),
      &pcre2_general_context_free);
  if (!general) return Outcome::kFailed;
  std::unique_ptr<pcre2_match_context, void (*)(pcre2_match_context*)> context(
      pcre2_match_context_create(general.get()), &pcre2_match_context_free);
  if (!context) return Outcome::kFailed;
  pcre2_set_match_limit(context.get(), kMatchLimit);
  pcre2_set_depth_limit(context.get(), kDepthLimit);
  pcre2_set_heap_limit(context.get(), kHeapLimitKiB);
  pcre2_set_callout(context.get(), &CountItem, work);
  std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> data(
      pcre2_match_data_create_from_pattern(code, general.get()), &pcre2_match_data_free);
  if (!data) return Outcome::kFailed;
  const uint32_t options = whole ? PCRE2_ANCHORED | PCRE2_ENDANCHORED : 0;
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                             options, data.get(), context.get());
  if (rc == PCRE2_ERROR_NOMATCH) return Outcome::kNotMatched;
  if (rc < 0) return Outcome::kFailed;

  // Every group of the pattern, matched or not, as std::smatch counts them; the match data
  // holds them all, whatever rc says about the last one set.
  const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data.get());
  const uint32_t pairs = pcre2_get_ovector_count(data.get());
  groups->resize(static_cast<size_t>(captures) + 1);
  for (uint32_t g = 0; g <= captures && g < pairs; ++g) {
    const PCRE2_SIZE start = vector[2 * g];
    const PCRE2_SIZE end = vector[2 * g + 1];
    if (start == PCRE2_UNSET || end < start) continue;
    (*groups)[g] = BoundedRegex::Group{true, start, end - start};
  }
  return Outcome::kMatched;
}

}  // namespace

struct BoundedRegex::Code {
  pcre2_code* code = nullptr;
  std::string pattern;              // as compiled
  std::vector<uint32_t> groupWork;  // GroupWork(pattern)
  uint32_t captures = 0;
};

void BoundedRegex::CodeFree::operator()(Code* code) const {
  pcre2_code_free(code->code);
  delete code;
}

BoundedRegex::BoundedRegex(const std::string& pattern) { build(pattern); }

BoundedRegex::BoundedRegex(const std::string& pattern, MatchBudget* budget) {
  // The source is paid for before the build starts, so that a budget too small for it never
  // begins one. What the pattern compiles to is known only once it is compiled; it is paid for
  // then, however the build ended, so a build overdraws the budget by at most its compiled share.
  if (budget != nullptr && !budget->take(pattern.size() * kBuildWorkPerByte)) return;
  const size_t compiledBytes = build(pattern);
  if (budget != nullptr && !budget->take(compiledBytes / kCompiledBytesPerWork)) code_.reset();
}

size_t BoundedRegex::build(const std::string& pattern) {
  std::string translated;
  if (!Translator(pattern).run(&translated)) return 0;
  translated.insert(0, kTranslatedPrefix);
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  std::unique_ptr<Code, CodeFree> code(new Code);
  code->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(),
                             kCompileOptions, &error, &errorOffset, nullptr);
  // A pattern too large for PCRE2 stops before it is written out; the largest a build may write
  // is charged for it all the same, as for one that our cap refuses once written.
  if (code->code == nullptr) return error == PCRE2_ERROR_PATTERN_TOO_LARGE ? kMaxCompiledBytes : 0;
  size_t compiledBytes = 0;
  if (pcre2_pattern_info(code->code, PCRE2_INFO_SIZE, &compiledBytes) != 0 ||
      compiledBytes > kMaxCompiledBytes) {
    return kMaxCompiledBytes;
  }
  if (pcre2_pattern_info(code->code, PCRE2_INFO_CAPTURECOUNT, &code->captures) != 0 ||
      code->captures > kMaxCaptures) {
    return compiledBytes;
  }
  code->groupWork = GroupWork(translated);
  code->pattern = std::move(translated);
  code_ = std::move(code);
  return compiledBytes;
}

BoundedRegex::~BoundedRegex() = default;

BoundedRegex::Outcome BoundedRegex::search(const std::string& text, std::vector<Group>* groups,
                                           MatchBudget* budget) const {
  return run(text, false, groups, budget);
}

BoundedRegex::Outcome BoundedRegex::matchWhole(const std::string& text,
                                               std::vector<Group>* groups) const {
  return run(text, true, groups, nullptr);
}

std::string BoundedRegex::groupText(const std::string& text, const Group& group) {
  if (!group.matched || group.position > text.size()) return std::string();
  return text.substr(group.position, group.length);
}

BoundedRegex::Outcome BoundedRegex::run(const std::string& text, bool whole,
                                        std::vector<Group>* groups, MatchBudget* budget) const {
  groups->clear();
  if (!code_) return Outcome::kFailed;
  if (budget != nullptr && budget->spent()) return Outcome::kFailed;
  SearchWork work{code_->pattern, code_->groupWork, text.size(),
                  1 + code_->captures / kCapturesPerStepWork,
                  budget != nullptr ? std::min(kSearchWork, budget->left_) : kSearchWork};
  const Outcome outcome = MatchCounted(code_->code, code_->captures, text, whole, &work, groups);
  if (budget != nullptr) budget->left_ -= std::min(work.spent, budget->left_);
  return outcome;
}

}  // namespace core
