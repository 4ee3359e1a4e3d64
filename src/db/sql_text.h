#pragma once
// Text helpers for building SQL: quoting of texts that go between single quotes and trimming.
// Pure functions; any thread.

#include <string>

namespace sql {

// A copy of text in which every single quote is doubled, for use between single quotes.
std::string QuoteSqlText(const std::string& text);

// The complete SQL text literal of text: quoted and escaped ("it's" gives 'it''s').
// Where-texts that carry a value from outside the program build it with this helper so the
// value can never end the literal and change the statement.
std::string SqlTextLiteral(const std::string& text);

// text without the white space (isspace) at its start and end.
std::string TrimText(const std::string& text);

}  // namespace sql
