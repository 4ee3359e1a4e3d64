#include "core/json_text.h"

#include "core/text.h"

namespace core {

std::string AnsiJsonText::ansi() const {
  return Utf8ToAnsi(std::string(buffer_.GetString(), buffer_.GetSize()));
}

}  // namespace core
