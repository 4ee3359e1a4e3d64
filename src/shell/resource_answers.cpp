#include "shell/resource_answers.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "core/files.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "shell/page_cache.h"

namespace shell {
namespace {

struct MimeEntry {
  const char* extension;
  const char* mimeType;
};

// The installed web application's folder in the program folder.
constexpr std::string_view kWebApplicationFolder = "webteacher";

// Tested in this order.
constexpr MimeEntry kMimeTable[] = {
    {"tpl", "text/html"},
    {"html", "text/html"},
    {"htm", "text/html"},
    {"css", "text/css"},
    {"js", "application/javascript"},
    {"jpg", "image/jpg"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"wav", "audio/x-wav"},
    {"webm", "video/webm"},
    {"swf", "application/x-shockwave-flash"},
};

// A regular file opened for reading, with its size; closed by the destructor.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path) {
    // A folder, a pipe or a device is never an answer: only regular files are opened, and the
    // test comes first so that opening a pipe cannot block.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))) close();
    size_ = fd_ >= 0 ? static_cast<int64_t>(info.st_size) : 0;
  }
  ~OpenFile() { close(); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int64_t size() const { return size_; }
  // Hands the descriptor to the caller.
  int release() { return std::exchange(fd_, -1); }

 private:
  void close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

  int fd_ = -1;
  int64_t size_ = 0;
};

// Answers count bytes of a file from offset, read as the engine asks for them. The length is
// not declared, as with a stream answer; a file cut short while it is read ends the body there.
class FileSliceHandler : public CefResourceHandler {
 public:
  FileSliceHandler(int status, const std::string& mimeType, CefResponse::HeaderMap headers, int fd,
                   int64_t offset, int64_t count, bool scrambled)
      : status_(status),
        mimeType_(core::AnsiToWide(mimeType)),
        headers_(std::move(headers)),
        fd_(fd),
        offset_(offset),
        remaining_(count),
        scrambled_(scrambled) {}
  ~FileSliceHandler() override {
    if (fd_ >= 0) ::close(fd_);
  }

  void GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& responseLength) override {
    response->SetStatus(status_);
    response->SetMimeType(mimeType_);
    if (!headers_.empty()) response->SetHeaderMap(headers_);
    responseLength = -1;
  }

  bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead) override {
    bytesRead = 0;
    if (fd_ < 0 || bytesToRead <= 0 || remaining_ <= 0) return false;
    const size_t want = static_cast<size_t>(std::min<int64_t>(bytesToRead, remaining_));
    ssize_t got;
    do {
      got = ::pread(fd_, dataOut, want, offset_);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      remaining_ = 0;
      return false;
    }
    offset_ += got;
    remaining_ -= got;
    bytesRead = static_cast<int>(got);
    if (scrambled_) ScrambleBytes(static_cast<char*>(dataOut), static_cast<size_t>(got));
    return true;
  }

 private:
  const int status_;
  const std::u16string mimeType_;
  const CefResponse::HeaderMap headers_;
  const int fd_;
  int64_t offset_;
  int64_t remaining_;
  const bool scrambled_;
};

// The value of a range bound as the service's pages send it: leading digits in decimal,
// 0 when there are none, the largest value when there are too many.
int64_t RangeBound(const std::string& text) {
  return static_cast<int64_t>(std::strtoll(text.c_str(), nullptr, 10));
}

std::u16string Wide(const std::string& text) { return core::AnsiToWide(text); }

// Every "%XX" becomes the byte it names, as libcurl decodes addresses; empty when decoding
// fails.
std::string PercentDecode(const std::string& text) {
  int length = 0;
  char* decoded = curl_easy_unescape(nullptr, text.data(), static_cast<int>(text.size()), &length);
  if (decoded == nullptr) return std::string();
  std::string out(decoded, static_cast<size_t>(length));
  curl_free(decoded);
  return out;
}

// True when the path below the program folder could lead out of it: a ".." segment (with
// either separator) or a zero byte, which would cut the name short.
bool LeavesFolder(const std::string& path) {
  if (path.find('\0') != std::string::npos) return true;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find_first_of("/\\", start);
    if (path.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") ==
        0) {
      return true;
    }
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

}  // namespace

std::string LocalFilePath(const std::string& programFolder, const std::u16string& urlPath) {
  // A zero unit would end the path early in the conversion below.
  if (urlPath.find(u'\0') != std::u16string::npos) return std::string();
  const std::string path = core::WideToAnsi(urlPath);
  if (programFolder.empty() || path.empty()) return std::string();

  // The path as the address spells it, then percent-decoded; either way it must stay inside
  // the program folder.
  std::string file = programFolder + path;
  if (LeavesFolder(path) || !core::PathExists(file)) {
    const std::string decoded = PercentDecode(path);
    if (decoded.empty() || LeavesFolder(decoded)) return std::string();
    file = programFolder + decoded;
    if (!core::PathExists(file)) return std::string();
  }
  return file;
}

bool InWebApplicationFolder(const std::string& programFolder, const std::string& file) {
  if (programFolder.empty() || file.size() <= programFolder.size() ||
      file.compare(0, programFolder.size(), programFolder) != 0 ||
      file[programFolder.size()] != '/') {
    return false;
  }
  // The names below the program folder as the file system reads them: "\" is part of a name
  // here, so "webteacher\x.tpl" is a file of the program folder itself.
  const std::string_view rest = std::string_view(file).substr(programFolder.size());
  std::string_view first;
  int names = 0;
  size_t start = 0;
  while (start < rest.size()) {
    const size_t end = std::min(rest.find('/', start), rest.size());
    const std::string_view name = rest.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") return false;
    if (names++ == 0) first = name;
  }
  return names >= 2 && first == kWebApplicationFolder;
}

std::string ExtensionOfPath(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string MimeTypeForExtension(const std::string& extension) {
  for (const MimeEntry& entry : kMimeTable) {
    if (extension == entry.extension) return entry.mimeType;
  }
  return std::string();
}

std::string MimeTypeOfFile(core::RunningEngine& engine, const std::string& path) {
  std::string type = MimeTypeForExtension(ExtensionOfPath(path));
  if (type.empty()) type = engine.getMimeType(path);
  return type.empty() ? "text/plain" : type;
}

CefRefPtr<CefResourceHandler> NotFoundAnswer() {
  return new CefStreamResourceHandler(404, u"Not Found", u"text/plain", {}, nullptr);
}

CefRefPtr<CefResourceHandler> FileAnswer(const std::string& path, const std::string& mimeType,
                                         bool scrambled) {
  OpenFile file(path);
  if (!file.isOpen() || file.size() == 0) return nullptr;
  const int64_t size = file.size();
  return new FileSliceHandler(200, mimeType, {}, file.release(), 0, size, scrambled);
}

CefRefPtr<CefResourceHandler> RangeAnswer(const std::string& path, const std::string& mimeType,
                                          const std::string& rangeValue, bool scrambled) {
  std::string rest = rangeValue;
  const size_t unit = rest.find("bytes=");
  if (unit == std::string::npos) return nullptr;
  rest.erase(unit, 6);
  std::vector<std::string> bounds;
  core::SplitString(bounds, rest, "-", true);
  if (bounds.size() != 2) return nullptr;

  OpenFile file(path);
  if (!file.isOpen()) return nullptr;
  const int64_t size = file.size();
  const int64_t start = RangeBound(bounds[0]);
  int64_t end = bounds[1].empty() ? size - 1 : RangeBound(bounds[1]);
  // The answer stays within the file: the end is cut to the last byte, and a start beyond it
  // (or beyond the end asked for) has nothing to answer. An empty file has no last byte.
  end = std::min(end, size - 1);
  if (start < 0 || start > end) return nullptr;

  const int64_t count = end - start + 1;
  const std::string startText = core::Int64ToString(start);
  const std::string endText = core::Int64ToString(end);
  CefResponse::HeaderMap headers;
  headers.emplace(u"Content-Range",
                  Wide("bytes " + startText + "-" + endText + "/" + core::Int64ToString(size)));
  headers.emplace(u"Accept-Ranges", u"bytes");
  headers.emplace(u"Content-Length", Wide(core::Int64ToString(count)));
  headers.emplace(u"Content-Transfer-Encoding", u"binary");
  return new FileSliceHandler(206, mimeType, std::move(headers), file.release(), start, count,
                              scrambled);
}

}  // namespace shell
