#include "platform/code_page.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';

// iconv name of UTF-16 in this machine's byte order, so that iconv reads and writes
// char16_t units in place.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr const char kNativeUtf16[] = "UTF-16BE";
#else
constexpr const char kNativeUtf16[] = "UTF-16LE";
#endif

std::mutex setting_mutex;
// Guarded by setting_mutex. Built on first use: a conversion made while another file's globals
// are built, before this file's, must see the default and not an unbuilt string.
std::string& AnsiName() {
  static std::string name = kDefaultAnsiCodePage;
  return name;
}
// Bumped on every change so that each thread knows when its converters are stale.
std::atomic<uint64_t> ansi_generation{1};

// One pair of converters between UTF-16 and a code page.
struct Converters {
  iconv_t to_wide = reinterpret_cast<iconv_t>(-1);
  iconv_t from_wide = reinterpret_cast<iconv_t>(-1);

  Converters() = default;
  Converters(const Converters&) = delete;
  Converters& operator=(const Converters&) = delete;
  ~Converters() { close(); }

  bool open(const std::string& name) {
    close();
    to_wide = iconv_open(kNativeUtf16, name.c_str());
    from_wide = iconv_open(name.c_str(), kNativeUtf16);
    if (valid()) return true;
    close();
    return false;
  }
  bool valid() const {
    return to_wide != reinterpret_cast<iconv_t>(-1) && from_wide != reinterpret_cast<iconv_t>(-1);
  }
  void close() {
    closeOne(to_wide);
    closeOne(from_wide);
  }
  static void closeOne(iconv_t& descriptor) {
    iconv_t open = descriptor;
    descriptor = reinterpret_cast<iconv_t>(-1);
    if (open != reinterpret_cast<iconv_t>(-1)) iconv_close(open);
  }
};

// iconv descriptors are not safe to share between threads, so each thread keeps its own,
// reopened when the setting changes.
struct ThreadConverters {
  uint64_t generation = 0;
  Converters converters;
};

Converters& AnsiConverters() {
  thread_local ThreadConverters cache;
  uint64_t current = ansi_generation.load(std::memory_order_acquire);
  if (cache.generation != current || !cache.converters.valid()) {
    std::string name;
    {
      std::lock_guard<std::mutex> lock(setting_mutex);
      name = AnsiName();
      current = ansi_generation.load(std::memory_order_relaxed);
    }
    cache.converters.open(name);
    cache.generation = current;
  }
  return cache.converters;
}

bool IsAscii(std::string_view bytes) {
  for (unsigned char c : bytes) {
    if (c >= 0x80) return false;
  }
  return true;
}

bool IsAscii(std::u16string_view text) {
  for (char16_t c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

std::string_view UpToZero(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

std::u16string_view UpToZero(std::u16string_view text) { return text.substr(0, text.find(u'\0')); }

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendCodePoint(std::u16string& out, uint32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Well-formed UTF-8 decoding. Each maximal prefix of a well-formed sequence that cannot be
// completed becomes one U+FFFD, the usual replacement practice.
std::u16string Utf8ToWide(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    unsigned char lead = *p;
    if (lead < 0x80) {
      out.push_back(lead);
      ++p;
      continue;
    }
    int extra;
    uint32_t cp;
    unsigned char low = 0x80, high = 0xBF;  // range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      cp = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;   // no overlong forms
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      cp = lead & 0x07;
      if (lead == 0xF0) low = 0x90;   // no overlong forms
      if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      out.push_back(kReplacement);
      ++p;
      continue;
    }
    ++p;
    bool complete = true;
    for (int i = 0; i < extra; ++i) {
      if (p == end || *p < low || *p > high) {
        complete = false;
        break;
      }
      cp = (cp << 6) | (*p & 0x3F);
      ++p;
      low = 0x80;
      high = 0xBF;
    }
    if (complete) {
      AppendCodePoint(out, cp);
    } else {
      out.push_back(kReplacement);
    }
  }
  return out;
}

std::string WideToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      cp = kReplacement;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// Runs `cd` over the whole input, growing `out` as needed. `on_error` is called with the
// error code (EILSEQ or EINVAL) and the unread input, and answers how many input bytes to
// skip after writing its replacement through the output pointers; answering 0 stops.
template <typename Out, typename OnError>
void RunIconv(iconv_t cd, const char* in, size_t in_left, Out& out, OnError on_error) {
  using Unit = typename Out::value_type;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // start from the initial shift state
  size_t used = 0;
  out.resize(in_left + 8);
  auto* src = const_cast<char*>(in);
  bool flushing = false;
  for (;;) {
    auto* dst = reinterpret_cast<char*>(out.data() + used);
    size_t dst_left = (out.size() - used) * sizeof(Unit);
    size_t rc = flushing ? iconv(cd, nullptr, nullptr, &dst, &dst_left)
                         : iconv(cd, &src, &in_left, &dst, &dst_left);
    used = out.size() - dst_left / sizeof(Unit);
    if (rc != static_cast<size_t>(-1)) {
      if (flushing) break;
      flushing = true;  // write any closing shift sequence of a stateful code page
      continue;
    }
    if (errno == E2BIG) {
      out.resize(out.size() * 2 + 8);
      continue;
    }
    if (flushing) break;
    out.resize(used);
    size_t skip = on_error(errno, src, in_left, out);
    used = out.size();
    if (skip == 0 || skip > in_left) {
      in_left = 0;
    } else {
      src += skip;
      in_left -= skip;
    }
    out.resize(used + in_left + 8);
  }
  out.resize(used);
}

std::u16string AnsiToWideText(std::string_view bytes) {
  std::u16string out;
  if (IsAscii(bytes)) return std::u16string(bytes.begin(), bytes.end());
  Converters& converters = AnsiConverters();
  if (!converters.valid()) return std::u16string(bytes.size(), kReplacement);
  RunIconv(converters.to_wide, bytes.data(), bytes.size(), out,
           [](int error, const char*, size_t, std::u16string& text) -> size_t {
             text.push_back(kReplacement);
             return error == EILSEQ ? 1 : 0;  // an incomplete last character ends the text
           });
  return out;
}

std::string WideToAnsiText(std::u16string_view text) {
  std::string out;
  if (IsAscii(text)) return std::string(text.begin(), text.end());
  Converters& converters = AnsiConverters();
  if (!converters.valid()) return std::string(text.size(), '?');
  RunIconv(converters.from_wide, reinterpret_cast<const char*>(text.data()),
           text.size() * sizeof(char16_t), out,
           [](int error, const char* rest, size_t rest_size, std::string& bytes) -> size_t {
             bytes.push_back('?');
             if (error != EILSEQ) return 0;  // a high surrogate as the last unit
             // One "?" per character: skip both halves of a pair the code page cannot hold.
             char16_t units[2] = {0, 0};
             std::memcpy(units, rest, rest_size >= 4 ? 4 : 2);
             bool pair = rest_size >= 4 && IsHighSurrogate(units[0]) && IsLowSurrogate(units[1]);
             return pair ? 4 : 2;
           });
  return out;
}

// Every ANSI code page keeps ASCII as it is; the fast paths above rely on it.
bool KeepsAscii(Converters& converters) {
  std::string ascii;
  for (int c = 1; c < 0x80; ++c) ascii.push_back(static_cast<char>(c));
  std::u16string wide;
  bool failed = false;
  auto fail = [&failed](int, const char*, size_t, auto&) -> size_t {
    failed = true;
    return 0;
  };
  RunIconv(converters.to_wide, ascii.data(), ascii.size(), wide, fail);
  std::string back;
  RunIconv(converters.from_wide, reinterpret_cast<const char*>(wide.data()),
           wide.size() * sizeof(char16_t), back, fail);
  return !failed && back == ascii && wide == std::u16string(ascii.begin(), ascii.end());
}

}  // namespace

bool SetAnsiCodePage(const std::string& name) {
  Converters probe;
  if (name.empty() || !probe.open(name) || !KeepsAscii(probe)) return false;
  std::lock_guard<std::mutex> lock(setting_mutex);
  AnsiName() = name;
  ansi_generation.fetch_add(1, std::memory_order_release);
  return true;
}

std::string AnsiCodePage() {
  std::lock_guard<std::mutex> lock(setting_mutex);
  return AnsiName();
}

std::u16string MultiByteToWide(CodePage code_page, std::string_view bytes) {
  bytes = UpToZero(bytes);
  if (bytes.empty()) return {};
  return code_page == CodePage::kUtf8 ? Utf8ToWide(bytes) : AnsiToWideText(bytes);
}

std::string WideToMultiByte(CodePage code_page, std::u16string_view text) {
  text = UpToZero(text);
  if (text.empty()) return {};
  return code_page == CodePage::kUtf8 ? WideToUtf8(text) : WideToAnsiText(text);
}

}  // namespace platform
