#pragma once
// A regular expression for outside input (a package's clause patterns, a child program's
// output), searched in bounded time and memory whatever the pattern and the text. Immutable once
// built: any thread may search with one object, several threads at once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace core {

// Counted work that several searches share, such as all the clause searches of one page render:
// each search, and each pattern built with it, draws what it spends from it, and once it is spent
// every further search fails at once. Work is counted, never timed, so a busy machine does not
// change any outcome. One thread at a time.
class MatchBudget {
 public:
  explicit MatchBudget(uint64_t work) : left_(work) {}

  bool spent() const { return left_ == 0; }
  uint64_t left() const { return left_; }

 private:
  friend class BoundedRegex;
  // Takes work from what is left; false, with the budget spent, when less is left.
  bool take(uint64_t work) {
    if (work > left_) {
      left_ = 0;
      return false;
    }
    left_ -= work;
    return true;
  }

  uint64_t left_;
};

// The pattern is read as std::regex reads ECMAScript (case-sensitive, "." matching anything but
// CR and LF, "^" and "$" only at the ends of the text, a back-reference to a group that took no
// part in the match failing), byte by byte, and matched with PCRE2's backtracking on the heap.
// One search, over all its start positions, may spend kSearchWork units of counted work: a step
// of the matcher, each byte it moves over or may compare for a back-reference (repeated or not)
// or a minimum repeat, each alternative or nested copy of a repeated group it may walk over
// within one step, and the heap its frames take (see the .cpp for the weights). A search that
// would spend more fails instead, so a pattern built to backtrack without end or to recurse once
// per character stops within the same counted work whatever text it is given, and never uses
// the thread's stack. What std::regex refuses does not compile, and neither does what only
// PCRE2 would accept (inline options, named, atomic or conditional groups, look-behind,
// backtracking verbs), a collating element ("[[.a.]]"), a pattern with more than kMaxCaptures
// capture groups or one that compiles to more than kMaxCompiledBytes.
class BoundedRegex {
 public:
  // One group of a match: where it starts in the searched text and how long it is. A group
  // that took no part in the match is not matched (position and length 0).
  struct Group {
    bool matched = false;
    size_t position = 0;
    size_t length = 0;
  };

  enum class Outcome {
    kMatched,     // groups holds the match
    kNotMatched,  // the text holds no match
    kFailed,      // the pattern did not compile, or the search went beyond the limits
  };

  // What one search may spend, and what the pattern may hold (see above).
  static constexpr uint64_t kSearchWork = 1000000;
  static constexpr uint32_t kMaxCaptures = 256;
  static constexpr size_t kMaxCompiledBytes = 64 * 1024;
  // What building a pattern is charged, in units of a search: kBuildWorkPerByte for each byte of
  // it (translating and parsing it) and one for each kCompiledBytesPerWork bytes it compiles to
  // (writing it out, one copy for each repeat of a counted group). Whatever its shape, a build
  // takes no longer for each unit than the slowest searches (those that backtrack at every step)
  // take for two and a half, so a budget spent on builds lasts a few times as long at most as one
  // spent on searches.
  static constexpr uint64_t kBuildWorkPerByte = 2;
  static constexpr uint64_t kCompiledBytesPerWork = 8;

  explicit BoundedRegex(const std::string& pattern);
  // The same, with the build charged to budget, whether or not the pattern compiles:
  // kBuildWorkPerByte units for each byte of pattern before it is built, and once it is built one
  // unit for each kCompiledBytesPerWork bytes it compiled to, or kMaxCompiledBytes when it was
  // refused for its size. When less than either share is left, the budget is spent and nothing
  // is built, or what was built is dropped (valid() is false). A null budget charges nothing.
  BoundedRegex(const std::string& pattern, MatchBudget* budget);
  ~BoundedRegex();
  BoundedRegex(const BoundedRegex&) = delete;
  BoundedRegex& operator=(const BoundedRegex&) = delete;

  // False when the pattern did not compile; every search then fails.
  bool valid() const { return code_ != nullptr; }

  // The first match anywhere in text, as std::regex_search finds it. On kMatched groups holds
  // the whole match and then every capture group of the pattern (std::smatch's size and
  // order); otherwise groups is emptied. With a budget the search may spend no more than is
  // left of it (and never more than kSearchWork), and what it spent is taken from it; a search
  // on a spent budget fails without running.
  Outcome search(const std::string& text, std::vector<Group>* groups,
                 MatchBudget* budget = nullptr) const;

  // A match of the whole of text, as std::regex_match finds it; groups as for search.
  Outcome matchWhole(const std::string& text, std::vector<Group>* groups) const;

  // The text of group in text; "" for a group that is not matched.
  static std::string groupText(const std::string& text, const Group& group);

 private:
  struct Code;
  struct CodeFree {
    void operator()(Code* code) const;
  };

  // Builds code_ from pattern; answers the bytes the build is charged for compiling: what it
  // compiled to, kMaxCompiledBytes for a pattern refused for its size, 0 when it never reached
  // the compiler or the compiler refused it before writing it out.
  size_t build(const std::string& pattern);
  Outcome run(const std::string& text, bool whole, std::vector<Group>* groups,
              MatchBudget* budget) const;

  std::unique_ptr<Code, CodeFree> code_;
};

}  // namespace core
