#pragma once
// ElementReader: reads the members of one element of a reply's list for a saver, under the
// skip rule: an element whose required member is missing or of another JSON type is skipped
// by the saver, and the rest of the page is saved. Optional members fall back to a default
// afresh for every element. Texts are returned as the reply holds them (ANSI code page).
// A short-lived object of one thread; the element must outlive it.

#include <rapidjson/document.h>

#include <cstdint>
#include <string>

namespace webapi {

class ElementReader {
 public:
  explicit ElementReader(const rapidjson::Value& element) : element_(element) {}

  // Required members: the member's value; when it is missing or of another type, a zero value
  // and complete() turns false.
  int64_t integer(const char* name);  // an integer that fits 64 bits
  double number(const char* name);    // any number, integer or floating
  std::string text(const char* name);
  // The member when it is an array; an empty array otherwise.
  const rapidjson::Value& array(const char* name);

  // Optional members: the member's value, or fallback when it is missing or of another type.
  int64_t integer(const char* name, int64_t fallback) const;
  std::string text(const char* name, const std::string& fallback) const;
  bool boolean(const char* name, bool fallback) const;
  // The member when it is an array; nullptr otherwise.
  const rapidjson::Value* optionalArray(const char* name) const;

  // True while every required member read so far was present with its type; a saver writes
  // the element only then.
  bool complete() const { return complete_; }

 private:
  const rapidjson::Value& element_;
  bool complete_ = true;
};

// The leading decimal number of text as atoi reads it; 0 when there is none or it does not
// fit an int.
int LeadingInt(const std::string& text);

}  // namespace webapi
