/*
 * Parses a text into a map from switch name to value, so later lookups by name need no further
 * scanning; the map is empty until InitFromString runs, and each call clears and rebuilds it.
 */
#include "platform/cef_command_line.h"

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() {
  return CefRefPtr<CefCommandLine>(new CefCommandLine);
}

void CefCommandLine::InitFromString(const std::u16string& text) {
  switches_.clear();
  size_t at = 0;
  while (at < text.size()) {
    size_t start = text.find_first_not_of(u" \t", at);
    if (start == std::u16string::npos) break;
    size_t end = text.find_first_of(u" \t", start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string word = text.substr(start, end - start);
    at = end;
    // A bare "--", or any word without that prefix, is skipped.
    if (word.size() <= 2 || word.compare(0, 2, u"--") != 0) continue;
    size_t equals = word.find(u'=');
    // For "--port=80" this takes "port", and the value is everything after the first '='; "--=x"
    // gives an empty name, which is skipped below.
    std::u16string name =
        word.substr(2, equals == std::u16string::npos ? std::u16string::npos : equals - 2);
    if (name.empty()) continue;
    switches_[name] = equals == std::u16string::npos ? std::u16string() : word.substr(equals + 1);
  }
}

std::u16string CefCommandLine::GetSwitchValue(const std::u16string& name) const {
  auto found = switches_.find(name);
  return found == switches_.end() ? std::u16string() : found->second;
}
