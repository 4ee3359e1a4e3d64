#pragma once
// A regular expression for outside input (a package's clause patterns, a child program's
// output), searched in bounded time and memory whatever the pattern and the text. Immutable once
// built: any thread may search with one object, several threads at once.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace core {

// The pattern is read as std::regex reads ECMAScript (case-sensitive, "." matching anything but
// CR and LF, "^" and "$" only at the ends of the text, a back-reference to a group that took no
// part in the match failing), byte by byte, and matched with PCRE2's backtracking on the heap
// under fixed limits of steps, depth and memory: a search that would go beyond them fails
// instead, so a pattern built to backtrack without end or to recurse once per character costs a
// bounded fraction of a second and never the thread's stack. What std::regex refuses does not
// compile, and neither does what only PCRE2 would accept (inline options, named, atomic or
// conditional groups, look-behind, backtracking verbs) nor a collating element ("[[.a.]]").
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

  explicit BoundedRegex(const std::string& pattern);
  ~BoundedRegex();
  BoundedRegex(const BoundedRegex&) = delete;
  BoundedRegex& operator=(const BoundedRegex&) = delete;

  // False when the pattern did not compile; every search then fails.
  bool valid() const { return code_ != nullptr; }

  // The first match anywhere in text, as std::regex_search finds it. On kMatched groups holds
  // the whole match and then every capture group of the pattern (std::smatch's size and
  // order); otherwise groups is emptied.
  Outcome search(const std::string& text, std::vector<Group>* groups) const;

  // A match of the whole of text, as std::regex_match finds it; groups as for search.
  Outcome matchWhole(const std::string& text, std::vector<Group>* groups) const;

  // The text of group in text; "" for a group that is not matched.
  static std::string groupText(const std::string& text, const Group& group);

 private:
  struct Code;
  struct CodeFree {
    void operator()(Code* code) const;
  };

  Outcome run(const std::string& text, bool whole, std::vector<Group>* groups) const;

  std::unique_ptr<Code, CodeFree> code_;
};

}  // namespace core
