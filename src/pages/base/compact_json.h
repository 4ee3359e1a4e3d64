#pragma once
// The JSON texts pages hand to their scripts inside a template parameter (GRID_DATAS,
// PLAYLIST_DATAS, JSON_ZNODES), written compactly from a RapidJSON value. Stateless; any
// thread.

#include <rapidjson/fwd.h>

#include <string>

namespace pages {

// value as compact JSON: no blanks or line breaks between tokens, members in the order they
// were added, texts copied byte for byte (ANSI or UTF-8 alike) with only the quotation mark,
// the backslash and control characters escaped, integers in decimal, doubles in the shortest
// form that reads back the same and always with a decimal point or exponent (3 is "3.0").
// Empty when value holds a NaN or an infinity, which JSON cannot express.
std::string CompactJson(const rapidjson::Value& value);

}  // namespace pages
