#pragma once
// EscapedArrayReply: the reply of the contest lists, a bare JSON array whose non-ASCII
// characters arrive as \u escapes. Parsed once and kept, with every text of it (member names
// included) held in the ANSI code page like the texts of the other replies. Owned by its request
// object and used by that object's thread only.

#include <rapidjson/document.h>

#include <string>

namespace webapi {

class EscapedArrayReply {
 public:
  // Parses text as standard JSON on the first call (escapes, surrogate pairs included, are
  // resolved as JSON resolves them; the bounds of ParseBoundedJson hold) and keeps the answer:
  // true when it parsed and its root is an array. Later calls answer the same, whatever text
  // they pass.
  bool parse(const std::string& text);
  // The root array; an empty array unless parse() answered true.
  const rapidjson::Value& array() const;

 private:
  rapidjson::Document document_;
  bool parsed_ = false;
  bool isArray_ = false;
};

}  // namespace webapi
