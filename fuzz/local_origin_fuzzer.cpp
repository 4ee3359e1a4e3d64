// The local pseudo-origin: an address parsed as the engine parses it, its path mapped to a file
// of the program folder (LocalFilePath), and the file answered whole or, with a "Range" header,
// in part (RangeAnswer), read out as the engine reads an answer.
//
// Input: the address after "http://brevalle.local/" (UTF-8), optionally followed by a line
// break and the "Range" header's value. The program folder holds a few files; beside it lie a
// folder whose name extends the program folder's and a file, which a mapped path must never
// reach. Checks: a mapped file lies inside the program folder, it counts as one of the web
// application's folder exactly when it lies there, and an answer's body is the file's bytes its
// headers announce.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "core/service_origins.h"
#include "core/text.h"
#include "fuzz/fuzz_support.h"
#include "platform/cef_request.h"
#include "platform/code_page.h"
#include "shell/resource_answers.h"

namespace {

namespace fs = std::filesystem;

// The program folder's files, below "program".
const std::map<std::string, std::string>& ProgramFiles() {
  static const std::map<std::string, std::string> files = {
      {"webteacher/index.html", "<html><body>index</body></html>\n"},
      {"webteacher/audio/a b.wav", std::string(3000, 'w')},
      {"webteacher/%41.css", "body{}"},
      {"webteacher/empty.js", ""},
      {"unit_zip_dl/1/one.mp3", std::string(70000, 'm')},
      {"x\\y.txt", "backslash"},
      {"webteacher/sub/page.tpl", "<html>page</html>"},
      {"unit_zip_dl/1/page.tpl", "<html>package</html>"},
      {"webteacher\\page.tpl", "<html>beside</html>"},
  };
  return files;
}

struct Folders {
  fuzz::ScratchFolder scratch;
  std::string program;
  fs::path canonicalProgram;

  Folders() {
    program = scratch.file("program");
    for (const auto& [name, bytes] : ProgramFiles()) {
      fs::create_directories(fs::path(scratch.file("program/" + name)).parent_path());
      scratch.write("program/" + name, bytes);
    }
    fs::create_directories(scratch.file("program2"));
    scratch.write("program2/secret.txt", "secret");
    scratch.write("secret.txt", "secret");
    canonicalProgram = fs::canonical(program);
  }
};

// Reads a whole answer as the engine does, in pieces of 4096 bytes.
std::string ReadBody(CefResourceHandler& handler) {
  std::string body;
  char piece[4096];
  int got = 0;
  while (handler.ReadResponse(piece, sizeof piece, got)) {
    if (got <= 0 || got > static_cast<int>(sizeof piece)) fuzz::Fail("read count out of range");
    body.append(piece, static_cast<size_t>(got));
    if (body.size() > (size_t{1} << 24)) fuzz::Fail("answer without end");
  }
  if (got != 0) fuzz::Fail("bytes read at the end");
  return body;
}

std::string Header(const CefResponse::HeaderMap& headers, const std::u16string& name) {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : core::WideToAnsi(it->second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Folders folders;
  const std::string input = fuzz::InputText(data, size);
  const size_t lineBreak = input.find('\n');
  const std::u16string url =
      core::kLocalOriginRoot +
      platform::MultiByteToWide(platform::CodePage::kUtf8, input.substr(0, lineBreak));

  CefURLParts parts;
  if (!CefParseURL(url, parts)) return 0;
  const std::string file = shell::LocalFilePath(folders.program, parts.path);
  if (file.empty()) return 0;

  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(file, ec);
  if (ec || file.compare(0, folders.program.size() + 1, folders.program + "/") != 0 ||
      canonical.lexically_relative(folders.canonicalProgram).native().compare(0, 2, "..") == 0 ||
      canonical.lexically_relative(folders.canonicalProgram).empty()) {
    fuzz::Fail("mapped outside the program folder: " + file);
  }
  // Pages render only from the web application's folder, which the mapped file lies in when
  // its real path does.
  const std::string relative = canonical.lexically_relative(folders.canonicalProgram).string();
  if (shell::InWebApplicationFolder(folders.program, file) !=
      (relative.compare(0, 11, "webteacher/") == 0)) {
    fuzz::Fail("web application folder misjudged: " + file);
  }
  const bool regular = fs::is_regular_file(canonical, ec);
  std::string bytes;
  if (regular) {
    auto it = ProgramFiles().find(canonical.lexically_relative(folders.canonicalProgram).string());
    if (it == ProgramFiles().end()) fuzz::Fail("mapped to a file never made: " + file);
    bytes = it->second;
  }

  CefRefPtr<CefResourceHandler> answer;
  if (lineBreak == std::string::npos) {
    answer = shell::FileAnswer(file, "text/plain");
    if (!answer) {
      if (regular && !bytes.empty()) fuzz::Fail("no answer for a file");
      return 0;
    }
    if (!regular) fuzz::Fail("answered what is no file: " + file);
    CefRefPtr<CefResponse> response = CefResponse::Create();
    int64_t length = 0;
    answer->GetResponseHeaders(response, length);
    if (ReadBody(*answer) != bytes) fuzz::Fail("whole answer differs from the file");
    return 0;
  }

  answer = shell::RangeAnswer(file, "text/plain", input.substr(lineBreak + 1));
  if (!answer) return 0;
  if (!regular) fuzz::Fail("answered a range of what is no file: " + file);
  CefRefPtr<CefResponse> response = CefResponse::Create();
  int64_t length = 0;
  answer->GetResponseHeaders(response, length);
  CefResponse::HeaderMap headers;
  response->GetHeaderMap(headers);
  const std::string range = Header(headers, u"Content-Range");
  long long start = -1, end = -1, total = -1;
  if (response->GetStatus() != 206 ||
      std::sscanf(range.c_str(), "bytes %lld-%lld/%lld", &start, &end, &total) != 3 ||
      total != static_cast<long long>(bytes.size()) || start < 0 || start > end || end >= total ||
      Header(headers, u"Content-Length") != std::to_string(end - start + 1)) {
    fuzz::Fail("range headers out of order: " + range);
  }
  if (ReadBody(*answer) != bytes.substr(static_cast<size_t>(start), end - start + 1)) {
    fuzz::Fail("range answer differs from the file's bytes");
  }
  return 0;
}
