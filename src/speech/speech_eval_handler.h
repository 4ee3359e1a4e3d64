#pragma once
// SpeechEvalHandler: the browser-side handler of the speech messages. It takes the seven
// groups of recording and scoring requests in table order, checks each request's arguments on
// UI, moves the work of a well-formed request to FILE (one request after the other, in posting
// order) and answers under the request's own name. Malformed requests are answered on UI. The
// handler keeps no state; the client's engine supplies the program folder and the parked
// recordings.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"

namespace speech {

class SpeechEvalHandler : public handlers::RoutedDelegate<SpeechEvalHandler> {
 public:
  // "JsExt.SaveAudio": one text, the key of a parked Base64 recording (16-bit little-endian
  // samples of one channel). Takes the payload back and writes it as "temp/<id>.wav" in the
  // program folder, WAV 16-bit PCM at 16000 Hz with each sample in both channels (an odd last
  // byte is dropped). Answers the id, a new lower-case UUID; "" when the arguments do not
  // match, nothing is parked under the key, no whole sample decodes, or the file could not be
  // created, written completely and closed (a partial file is removed).
  void onSaveAudio(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                   CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);
  // "JsExt.SpeechEval" and "JsExt.SpeechEvalListenTest": text recording id, integer unit id,
  // integer unit type, text exercise file, integer item index. Answers the score text; "" for
  // now.
  void onSpeechEval(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                    CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);
  // "JsExt.SpeechEvalPlus": as onSpeechEval. Answers the score text and the word list; "" and
  // "" for now.
  void onSpeechEvalPlus(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                        CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);
  // "JsExt.SpeechEvalPlusActivity": text recording id, text activity folder, text exercise
  // file, integer item index. Answers the score text and the word list; "" and "" for now.
  void onSpeechEvalPlusActivity(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);
  // "JsExt.SpeechEvalCustom": text recording id, two integers, text exercise file, integer
  // item index. Answers the score text; "" for now.
  void onSpeechEvalCustom(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                          CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);
  // "JsExt.SpeechEvalPartAbc": answers nothing until the scoring job of oral-test parts A and B
  // arrives.
  void onSpeechEvalPartAbc(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                           CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  // In this order: the first group that matches a name takes it, so "JsExt.SpeechEvalPlus#x"
  // goes to the Plus group only.
  static constexpr handlers::MessageRoute<SpeechEvalHandler> kRoutes[] = {
      {sql::kMsgSaveAudio, &SpeechEvalHandler::onSaveAudio},
      {sql::kMsgSpeechEval, &SpeechEvalHandler::onSpeechEval},
      {sql::kMsgSpeechEvalPlus, &SpeechEvalHandler::onSpeechEvalPlus},
      {sql::kMsgSpeechEvalPlusActivity, &SpeechEvalHandler::onSpeechEvalPlusActivity},
      {sql::kMsgSpeechEvalPartAbc, &SpeechEvalHandler::onSpeechEvalPartAbc},
      {sql::kMsgSpeechEvalListenTest, &SpeechEvalHandler::onSpeechEval},
      {sql::kMsgSpeechEvalCustom, &SpeechEvalHandler::onSpeechEvalCustom},
  };
};

void RegisterSpeechEvalHandler(handlers::ProcessMessageDelegateSet& set);

}  // namespace speech
