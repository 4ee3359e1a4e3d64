/*
 * Builds pieces of SQL text: quoting doubles every single quote, the literal wraps that in single
 * quotes, and trimming cuts isspace characters from both ends.
 */
#include "db/sql_text.h"

#include <cctype>

namespace sql {

std::string QuoteSqlText(const std::string& text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  for (char c : text) {
    quoted.push_back(c);
    if (c == '\'') quoted.push_back('\'');
  }
  return quoted;
}

std::string SqlTextLiteral(const std::string& text) { return "'" + QuoteSqlText(text) + "'"; }

std::string TrimText(const std::string& text) {
  // The cast to unsigned char keeps UTF-8 bytes above 127 from reaching isspace as negative
  // values.
  auto is_space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && is_space(text[begin])) ++begin;
  while (end > begin && is_space(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace sql
