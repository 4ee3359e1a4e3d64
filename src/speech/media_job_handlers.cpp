// The bodies of the three media job handlers: each checks its arguments on UI, runs its work of
// the engine on FILE and answers there.

#include <cassert>
#include <string>

#include "core/running_engine.h"
#include "core/text.h"
#include "handlers/engine_of.h"
#include "handlers/message_arguments.h"
#include "platform/cef_thread.h"
#include "platform/code_page.h"
#include "speech/load_result_wav_list_handler.h"
#include "speech/mixed_mp3_to_mp4_handler.h"
#include "speech/task_wav_save_handler.h"

namespace speech {
namespace {

using handlers::ArgumentPattern;
using handlers::ArgumentType;

constexpr ArgumentType kText = ArgumentType::kText;
constexpr ArgumentType kInteger = ArgumentType::kInteger;

// Unit id, unit type, recording, audio address, video address.
constexpr ArgumentPattern kMixPattern{kInteger, kInteger, kText, kText, kText};
// Result id, check, piece list.
constexpr ArgumentPattern kTaskWavPattern{kText, kInteger, kText};

void SendAnswerBool(const CefRefPtr<CefBrowser>& browser,
                    const CefRefPtr<CefProcessMessage>& request, bool value) {
  CefRefPtr<CefProcessMessage> answer = handlers::CreateAnswer(request);
  answer->GetArgumentList()->SetBool(0, value);
  handlers::SendAnswer(browser, answer);
}

}  // namespace

void MixedMp3ToMp4Handler::onMixedMp3ToMp4(CefRefPtr<CefClient> client,
                                           CefRefPtr<CefBrowser> browser,
                                           CefProcessId sourceProcess,
                                           CefRefPtr<CefProcessMessage> message) {
  if (handlers::HopToFile(this, &MixedMp3ToMp4Handler::onMixedMp3ToMp4, kMixPattern, client,
                          browser, sourceProcess, message)) {
    return;
  }
  std::string video;
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  if (kMixPattern.matches(*arguments)) {
    assert(CurrentlyOn(TID_FILE));
    // The work takes its names in the ANSI code page, like every path of the program: a
    // recording name in UTF-8 would not name its file.
    video = handlers::EngineOf(client).mixDubbingVideo(
        arguments->GetInt(0), arguments->GetInt(1), core::WideToAnsi(arguments->GetString(2)),
        core::WideToAnsi(arguments->GetString(3)), core::WideToAnsi(arguments->GetString(4)));
  }
  handlers::SendAnswerTexts(browser, message, {video});
}

void LoadResultWavListHandler::onLoadResultWavList(CefRefPtr<CefClient> client,
                                                   CefRefPtr<CefBrowser> browser,
                                                   CefProcessId sourceProcess,
                                                   CefRefPtr<CefProcessMessage> message) {
  // Whatever arguments came are not needed: the hop carries the name only.
  if (handlers::PostUnlessOn(TID_FILE, this, &LoadResultWavListHandler::onLoadResultWavList,
                             client, browser, sourceProcess, handlers::CreateAnswer(message))) {
    return;
  }
  const bool loaded = handlers::EngineOf(client).loadResultWavList();
  SendAnswerBool(browser, message, loaded);
}

void TaskWavSaveHandler::onTaskWavSave(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                       CefProcessId sourceProcess,
                                       CefRefPtr<CefProcessMessage> message) {
  if (handlers::HopToFile(this, &TaskWavSaveHandler::onTaskWavSave, kTaskWavPattern, client,
                          browser, sourceProcess, message)) {
    return;
  }
  bool saved = false;
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  if (kTaskWavPattern.matches(*arguments)) {
    assert(CurrentlyOn(TID_FILE));
    saved = handlers::EngineOf(client).saveTaskWav(
        platform::WideToMultiByte(platform::CodePage::kUtf8, arguments->GetString(0)),
        arguments->GetInt(1), core::WideToAnsi(arguments->GetString(2)));
  }
  SendAnswerBool(browser, message, saved);
}

}  // namespace speech
