#include "shell/program_entry.h"

#include <mutex>

#include "bridge/process_app.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "pages/training/inner_template_formatter.h"
#include "platform/cef_app.h"
#include "platform/crash_reporter.h"
#include "platform/program_folder.h"
#include "platform/string_table.h"
#include "platform/update_tool.h"
#include "platform/window.h"
#include "shell/close_on_signals.h"
#include "shell/crash_reporting.h"
#include "shell/engine_settings.h"
#include "shell/main_window.h"
#include "shell/program_services.h"
#include "shell/update_check.h"

namespace shell {

namespace {

// The string resources are read into buffers of this many UTF-16 units, zero included.
constexpr int kStringBufferUnits = 100;
constexpr char kTokenName[] = "token";

struct ProgramStrings {
  std::u16string title;
  std::u16string className;
  std::u16string serverUrl;
  std::u16string apiUrl;
  std::u16string version;
};

std::u16string LoadProgramString(uint32_t id) {
  char16_t buffer[kStringBufferUnits] = {};
  const int units = platform::LoadString(id, buffer, kStringBufferUnits);
  return std::u16string(buffer, units > 0 ? units : 0);
}

ProgramStrings LoadProgramStrings() {
  ProgramStrings strings;
  strings.title = LoadProgramString(platform::kTitleStringId);
  strings.className = LoadProgramString(platform::kWindowClassStringId);
  strings.serverUrl = LoadProgramString(platform::kApiServerUrlStringId);
  strings.apiUrl = LoadProgramString(platform::kSecondServerUrlStringId);
  strings.version = LoadProgramString(platform::kVersionStringId);
  return strings;
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '+' || c == '%';
}

struct ModuleFolder {
  std::mutex mutex;
  std::string folder;  // guarded by mutex
};

ModuleFolder& moduleFolder() {
  static ModuleFolder* m = new ModuleFolder;
  return *m;
}

void SetModuleFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(moduleFolder().mutex);
  moduleFolder().folder = folder;
}

// The engine's view of the command line, valid while args lives.
class MainArgs {
 public:
  explicit MainArgs(const std::vector<std::string>& args) {
    for (const std::string& arg : args) pointers_.push_back(const_cast<char*>(arg.c_str()));
    pointers_.push_back(nullptr);
    args_.argc = static_cast<int>(args.size());
    args_.argv = pointers_.data();
  }
  const CefMainArgs& get() const { return args_; }

 private:
  std::vector<char*> pointers_;
  CefMainArgs args_;
};

// Second start: the first instance brings its window forward and takes the token, if any.
void HandOverToFirstInstance(const ProgramStrings& strings, const std::string& token) {
  std::string data = token;
  data.push_back('\0');  // the window reads the token up to its terminating zero
  platform::COPYDATASTRUCT record;
  record.dwData = kArgTokenDataTag;
  record.cbData = static_cast<uint32_t>(data.size());
  record.lpData = data.data();
  // Whether the first instance answered changes nothing: this start ends either way.
  platform::HandOverToFirstInstance(kSingleInstanceName, strings.className, strings.title,
                                    token.empty() ? nullptr : &record, kHandOverTimeoutMs);
}

}  // namespace

std::string LoginToken(const std::vector<std::string>& args) {
  if (args.size() != 2) return std::string();
  const std::string argument = core::Utf8ToAnsi(args[1]);
  // Scans for "name=value" pairs as the pattern "([\w+%]+)=([^&]*)" finds them, match after
  // match, by hand: a regular-expression engine recurses once per character of a value, and a
  // long argument would overflow the stack.
  size_t at = 0;
  while (at < argument.size()) {
    if (!IsNameChar(argument[at])) {
      ++at;
      continue;
    }
    size_t nameEnd = at;
    while (nameEnd < argument.size() && IsNameChar(argument[nameEnd])) ++nameEnd;
    if (nameEnd == argument.size() || argument[nameEnd] != '=') {
      // No shorter name from here or from inside the run ends at "=" either.
      at = nameEnd;
      continue;
    }
    const size_t valueStart = nameEnd + 1;
    size_t valueEnd = argument.find('&', valueStart);
    if (valueEnd == std::string::npos) valueEnd = argument.size();
    if (argument.compare(at, nameEnd - at, kTokenName) == 0 &&
        nameEnd - at == sizeof kTokenName - 1) {
      return argument.substr(valueStart, valueEnd - valueStart);
    }
    at = valueEnd;
  }
  return std::string();
}

std::string GetModuleFolder() {
  std::lock_guard<std::mutex> lock(moduleFolder().mutex);
  return moduleFolder().folder;
}

int RunProgram(platform::SingleInstanceLock& lock, const std::vector<std::string>& args,
               const EntryOptions& options) {
  core::RunningEngine& engine =
      options.engine != nullptr ? *options.engine : core::RunningEngine::instance();
  auto step = [&](const char* name) {
    if (options.onStep) options.onStep(name, engine);
  };

  step("strings");
  const ProgramStrings strings = LoadProgramStrings();
  step("token");
  const std::string token = LoginToken(args);
  step("lock");
  if (lock.lastError() == platform::ERROR_ALREADY_EXISTS) {
    step("hand-over");
    HandOverToFirstInstance(strings, token);
    return 0;
  }
  // Before any thread starts, so that all of them leave the signals to the watcher.
  CloseOnSignals closeOnSignals;

  step("window class");
  RegisterMainWindowClass(strings.className);
  step("crash install");
  InstallCrashReporting();
  step("program folder");
  SetModuleFolder(platform::ProgramFolder());
  step("application object");
  CefRefPtr<CefApp> app(new bridge::ProcessApp(engine));
  step("sub-process entry");
  const MainArgs mainArgs(args);
  const int subProcessCode = CefExecuteProcess(mainArgs.get(), app);
  if (subProcessCode >= 0) return subProcessCode;
  step("settings");
  AppInitCommandLine();
  CefSettings settings;
  AppGetSettings(settings);
  step("initialize");
  CefInitialize(mainArgs.get(), settings, app);
  step("engine configuration");
  engine.configure(GetModuleFolder(), core::WideToAnsi(strings.serverUrl),
                   core::WideToAnsi(strings.apiUrl), core::WideToAnsi(strings.version));
  // Before startUp and any browser, so that no native call reads the renderers while they change.
  engine.setInnerTemplateRenderers(pages::MakeInnerTemplateRenderers());
  step("startUp");
  // Kept until the engine's shutDown has returned.
  ProgramServices services(engine);
  engine.startUp(token, services);
  step("window");
  if (!InitInstance(engine, strings.className, strings.title)) return 0;
  // Hand-overs and signals need the window they are carried to.
  lock.acceptHandOvers();
  closeOnSignals.watch(engine);
  step("update set-up");
  SetUpUpdateTool();
  const bool updateStarted = CheckVersionAtStart(engine);
  step("loop");
  CefRunMessageLoop();

  if (updateStarted) {
    step("update clean-up");
    platform::UpdaterCleanup();
  }
  step("watchdog");
  StartShutdownWatchdog(options.watchdogDelayMs);
  step("engine shutdown");
  CefShutdown();
  step("core shutdown");
  engine.shutDown();
  step("crash uninstall");
  platform::CrashReporterUninstall();
  return 0;
}

}  // namespace shell
