// Serving a 100 MB file of the program folder through the local pseudo-origin, whole and as
// the range "bytes=0-", next to `cat file > /dev/null` on the same file in one run. Each
// contender runs as a fresh process started by a small helper process, which measures its wall
// time and peak resident memory; the answers are read the way the engine reads them, in fixed
// chunks, and thrown away. Prints the median of 7 runs, the ratios to cat for whole processes,
// and the time and memory of the body alone (less each program's run without the body). A
// first pass checks that both answers carry exactly the file's bytes.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/running_engine.h"
#include "core/text.h"
#include "platform/cef_app.h"
#include "platform/cef_browser.h"
#include "platform/engine_test_controls.h"
#include "shell/browser_client.h"

extern char** environ;

namespace {

constexpr int64_t kFileSize = 100LL << 20;
constexpr int kRuns = 7;
constexpr char kFileName[] = "film_wav_dl/clip.webm";

// FNV-1a over the bytes, to compare what was served with the file.
struct Digest {
  uint64_t value = 1469598103934665603ULL;
  void add(const char* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      value ^= static_cast<unsigned char>(bytes[i]);
      value *= 1099511628211ULL;
    }
  }
};

// Child: serves the file through a browser client and reads the whole answer in 64 KB
// chunks. range is "" for the whole file, or "baseline" for a request of a missing file (the
// process's own memory, without a body). Prints the bytes read and, when verify, their digest.
int Serve(const std::string& folder, const std::string& range, bool verify) {
  const bool baseline = range == "baseline";
  core::RunningEngine engine;
  engine.configure(folder, "http://api.brevalle.test/api/", "http://ovt.brevalle.test/ovt/",
                   "1.0.0");
  if (!CefInitialize(CefMainArgs(), CefSettings(), nullptr)) return 2;
  int64_t total = 0;
  Digest digest;
  {
    CefRefPtr<shell::BrowserClient> client(new shell::BrowserClient(engine));
    CefRefPtr<CefBrowser> browser = platform::CreateBrowserForTesting(client.get());
    CefRefPtr<CefRequest> request = CefRequest::Create();
    request->SetURL(baseline ? u"http://brevalle.local/missing.webm"
                             : u"http://brevalle.local/film_wav_dl/clip.webm");
    if (!range.empty() && !baseline) request->SetHeaderMap({{u"Range", core::AnsiToWide(range)}});
    CefRefPtr<CefResourceHandler> handler;
    platform::RunOnThreadAndWait(TID_IO, [&] {
      handler = client->GetResourceHandler(browser, browser->GetMainFrame(), request);
    });
    if (!handler && !baseline) return 3;
    if (baseline) {
      CefShutdown();
      std::printf("0 0\n");
      return 0;
    }
    CefRefPtr<CefResponse> response = CefResponse::Create();
    int64_t length = 0;
    handler->GetResponseHeaders(response, length);
    std::vector<char> buffer(64 << 10);
    int read = 0;
    while (handler->ReadResponse(buffer.data(), static_cast<int>(buffer.size()), read)) {
      total += read;
      if (verify) digest.add(buffer.data(), static_cast<size_t>(read));
    }
  }
  CefShutdown();
  std::printf("%lld %llu\n", static_cast<long long>(total),
              static_cast<unsigned long long>(digest.value));
  return 0;
}

// Helper process: a fresh, small process that starts argv (stdout to /dev/null, or kept
// when keep is "keep"), waits for it and prints its output, then "\n<seconds> <peak KB>": its
// wall time from start to end and its peak memory. Both are measured here; the peak memory
// is measured here rather than by the benchmark itself because a started program's peak
// counts the memory of the process that started it: this one stays small.
int Measure(bool keep, char** argv) {
  int out[2];
  if (::pipe(out) != 0) return 2;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    ::close(out[0]);
    const int target = keep ? out[1] : ::open("/dev/null", O_WRONLY);
    ::dup2(target, 1);
    ::execv(argv[0], argv);
    ::_exit(127);
  }
  ::close(out[1]);
  std::string output;
  char chunk[256];
  ssize_t n;
  while ((n = ::read(out[0], chunk, sizeof chunk)) > 0) output.append(chunk, n);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s\n%.6f %ld\n", output.c_str(), seconds, usage.ru_maxrss);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

struct RunResult {
  double seconds = 0;
  long maxRssKb = 0;
  std::string output;
  bool ok = false;
};

// Runs argv through the helper and answers its wall time, peak memory and output.
RunResult Run(const std::string& self, const std::vector<std::string>& argv, bool keepOutput) {
  RunResult result;
  int out[2];
  if (::pipe(out) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> full = {self, "--measure", keepOutput ? "keep" : "drop"};
  full.insert(full.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (const std::string& a : full) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return result;
  }
  std::string text;
  char chunk[256];
  ssize_t n;
  while ((n = ::read(out[0], chunk, sizeof chunk)) > 0) text.append(chunk, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The helper's last line holds the time and the peak; what comes before is the program's.
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const size_t last = text.rfind('\n');
  if (std::sscanf(text.c_str() + (last == std::string::npos ? 0 : last + 1), "%lf %ld",
                  &result.seconds, &result.maxRssKb) != 2) {
    return result;
  }
  result.output = last == std::string::npos ? std::string() : text.substr(0, last);
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

struct Summary {
  std::string name;
  double medianSeconds = 0;
  long maxRssKb = 0;
};

Summary Measure(const std::string& self, const std::string& name,
                const std::vector<std::string>& argv) {
  std::vector<double> times;
  Summary summary{name};
  for (int i = 0; i < kRuns; ++i) {
    RunResult r = Run(self, argv, false);
    if (!r.ok) {
      std::fprintf(stderr, "%s failed\n", name.c_str());
      std::exit(1);
    }
    times.push_back(r.seconds);
    summary.maxRssKb = std::max(summary.maxRssKb, r.maxRssKb);
  }
  std::sort(times.begin(), times.end());
  summary.medianSeconds = times[times.size() / 2];
  return summary;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--measure") {
    return Measure(std::string(argv[2]) == "keep", argv + 3);
  }
  if (argc >= 4 && std::string(argv[1]) == "--serve") {
    return Serve(argv[2], argv[3], argc >= 5 && std::string(argv[4]) == "verify");
  }

  std::string root = (std::filesystem::temp_directory_path() / "origin-bench-XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr) return 1;
  const std::string file = root + "/" + kFileName;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  {
    std::mt19937_64 random(11);
    std::vector<uint64_t> block(1 << 17);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    for (int64_t written = 0; written < kFileSize;
         written += static_cast<int64_t>(block.size() * 8)) {
      for (uint64_t& word : block) word = random();
      std::fwrite(block.data(), 8, block.size(), out);
    }
    std::fclose(out);
  }
  Digest expected;
  {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    std::vector<char> buffer(1 << 20);
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
      expected.add(buffer.data(), n);
    std::fclose(in);
  }

  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  for (const std::string range : {"", "bytes=0-"}) {
    RunResult check = Run(self, {self, "--serve", root, range, "verify"}, true);
    long long bytes = 0;
    unsigned long long digest = 0;
    if (!check.ok || std::sscanf(check.output.c_str(), "%lld %llu", &bytes, &digest) != 2 ||
        bytes != kFileSize || digest != expected.value) {
      std::fprintf(stderr, "answer for \"%s\" differs from the file\n", range.c_str());
      return 1;
    }
  }
  std::printf("file: %lld bytes; both answers carry exactly its bytes\n",
              static_cast<long long>(kFileSize));

  const Summary floor = Measure(self, "/bin/true (floor)", {"/bin/true"});
  const Summary cat = Measure(self, "cat file > /dev/null", {"/bin/cat", file});
  const Summary base = Measure(self, "program, no body", {self, "--serve", root, "baseline"});
  const Summary whole = Measure(self, "served whole", {self, "--serve", root, ""});
  const Summary ranged = Measure(self, "served \"bytes=0-\"", {self, "--serve", root, "bytes=0-"});
  std::printf("\n%-24s %12s %16s\n", "", "median ms", "peak memory MB");
  for (const Summary& s : {floor, cat, base, whole, ranged}) {
    std::printf("%-24s %12.1f %16.1f\n", s.name.c_str(), s.medianSeconds * 1000,
                s.maxRssKb / 1024.0);
  }
  // Whole processes first; then the work on the body alone: each program's time and peak
  // memory less those of the same program without it (cat less /bin/true, the client less its
  // own run without a body).
  std::printf("\nratios to cat, whole processes (time, peak memory):\n");
  for (const Summary& s : {whole, ranged}) {
    std::printf("%-24s %6.2fx %6.2fx\n", s.name.c_str(), s.medianSeconds / cat.medianSeconds,
                static_cast<double>(s.maxRssKb) / cat.maxRssKb);
  }
  const double catBodyMs = (cat.medianSeconds - floor.medianSeconds) * 1000;
  std::printf("\nthe %.0f MB body alone: cat %.1f ms, %+.1f MB\n", kFileSize / 1048576.0, catBodyMs,
              (cat.maxRssKb - floor.maxRssKb) / 1024.0);
  for (const Summary& s : {whole, ranged}) {
    const double bodyMs = (s.medianSeconds - base.medianSeconds) * 1000;
    std::printf("%-24s %.1f ms (%.2fx cat), %+.1f MB\n", s.name.c_str(), bodyMs, bodyMs / catBodyMs,
                (s.maxRssKb - base.maxRssKb) / 1024.0);
  }
  std::filesystem::remove_all(root);
  return 0;
}
