// The body of the outside evaluator message: arguments checked on UI, the evaluator run on FILE.

#include "speech/gorvane_handler.h"

#include <array>
#include <cassert>
#include <string>

#include "core/json_text.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "handlers/engine_of.h"
#include "handlers/message_arguments.h"
#include "platform/cef_thread.h"

namespace speech {
namespace {

using handlers::ArgumentPattern;
using handlers::ArgumentType;

constexpr ArgumentType kText = ArgumentType::kText;
constexpr ArgumentType kInteger = ArgumentType::kInteger;

// Time-out, unit id, unit type, extra task file, evaluation task file, answers 1 to 10.
constexpr ArgumentPattern kGorvanePattern{kInteger, kInteger, kInteger, kText, kText,
                                          kText,    kText,    kText,    kText, kText,
                                          kText,    kText,    kText,    kText, kText};
constexpr size_t kFirstAnswer = 5;

// Prepares and runs the job the arguments describe; true with *result filled when the evaluator
// printed a complete evaluation. Paths that lead out of their folders run nothing.
bool Evaluate(core::RunningEngine& engine, const CefListValue& arguments, GorvaneResult* result) {
  const std::string programFolder = engine.getProgramFolder();
  const std::string packageFolder =
      core::UnitPackageFolder(programFolder, arguments.GetInt(2), arguments.GetInt(1));
  const std::string extraFile =
      core::PackageFilePath(packageFolder, core::WideToAnsi(arguments.GetString(3)));
  const std::string evaluationFile =
      core::PackageFilePath(packageFolder, core::WideToAnsi(arguments.GetString(4)));
  if (programFolder.empty() || extraFile.empty() || evaluationFile.empty()) return false;

  std::array<std::string, 10> answers;
  for (size_t i = 0; i < answers.size(); ++i) {
    const std::string id = core::WideToAnsi(arguments.GetString(kFirstAnswer + i));
    if (id.empty()) continue;
    // A recording id names one file of "temp"; anything else could name any file.
    if (!core::IsUuidText(id)) return false;
    answers[i] = programFolder + "/" + sql::kTempDir + "/" + id + ".wav";
  }

  GorvaneRunner runner(arguments.GetInt(0));
  if (!runner.prepare(evaluationFile, extraFile, answers) || !runner.run()) return false;
  *result = runner.parseOutput();
  return true;
}

}  // namespace

std::string GorvaneResultJson(const GorvaneResult& result) {
  core::AnsiJsonText json;
  json.writer().StartObject();
  for (size_t i = 0; i < GorvaneResult::kCount; ++i) {
    json.writer().Key(GorvaneResult::kKeys[i]);
    json.string(core::AnsiToUtf8(result.values[i]));
  }
  json.writer().EndObject();
  return json.ansi();
}

void GorvaneHandler::onGorvane(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                               CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message) {
  if (handlers::HopToFile(this, &GorvaneHandler::onGorvane, kGorvanePattern, client, browser,
                          sourceProcess, message)) {
    return;
  }
  bool evaluated = false;
  GorvaneResult result;
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  if (kGorvanePattern.matches(*arguments)) {
    assert(CurrentlyOn(TID_FILE));
    evaluated = Evaluate(handlers::EngineOf(client), *arguments, &result);
    if (!evaluated) result = GorvaneResult();
  }
  CefRefPtr<CefProcessMessage> answer = handlers::CreateAnswer(message);
  CefRefPtr<CefListValue> values = answer->GetArgumentList();
  values->SetBool(0, evaluated);
  values->SetString(1, core::AnsiToWide(GorvaneResultJson(result)));
  handlers::SendAnswer(browser, answer);
}

}  // namespace speech
