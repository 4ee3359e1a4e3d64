#pragma once
// SpeechEvalHandler: the browser-side handler of the speech messages. It takes the seven
// groups of recording and scoring requests in table order, checks each request's arguments on
// UI, moves the work of a well-formed request to FILE (one request after the other, in posting
// order), or for the oral-test part scoring to the evaluation pool, and answers under the
// request's own name. Malformed requests are answered on UI (those of the part scoring not at
// all). The handler keeps no state; the client's engine supplies the program folder, the parked
// recordings, the keyword maps and the flag of the started speech engine.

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
  // integer unit type, text exercise file, integer item index. Scores the saved recording
  // "temp/<id>.wav" (its first channel) against the item of the exercise file in the installed
  // unit's folder "unit_zip_dl/<type>/<unit id>", starting the speech engine first when no one
  // has (three tries). The thresholds and the mapping formula come from the keyword entry of the
  // item's text, else of its word count, else of "*"; the score, clamped to 0-100, is mapped by
  // the formula (x and X: the score) or by 0.0009 x² + 0.97 x, clamped again and answered as
  // "%.1f". Answers "" when the arguments do not match, the id is not a UUID, the exercise file
  // is not a relative path inside its folder, the recording is not 16-bit PCM at 16000 Hz in one
  // or two channels (as the saver writes it), or the engine cannot be started; "0.0" when the
  // recording cannot be read or has no samples, or scoring fails.
  void onSpeechEval(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                    CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);
  // "JsExt.SpeechEvalPlus": as onSpeechEval, and the keyword's minimum passed-word ratio (off
  // below -10) sets a score above 0 to 0 when the engine's ratio of passed words does not
  // exceed it. Answers the score text and the word list: per declared word its mean score, 0
  // for a wrong word, one with fewer than 30 % good phones, or any word of a score below 20;
  // joined by ",". "" and "" on the failures of onSpeechEval.
  void onSpeechEvalPlus(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                        CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);
  // "JsExt.SpeechEvalPlusActivity": text recording id, text activity folder, text exercise
  // file, integer item index. As onSpeechEvalPlus with the exercise file in
  // "unit_zip_dl/AcitivityRes/<activity folder>"; the folder too must be a relative path that
  // stays inside.
  void onSpeechEvalPlusActivity(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);
  // "JsExt.SpeechEvalCustom": text recording id, two integers (not used), text exercise file,
  // integer item index. As onSpeechEval with the exercise file below the program folder.
  void onSpeechEvalCustom(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                          CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);
  // "JsExt.SpeechEvalPartAbc": text recording id, integer unit id, integer unit type, text record
  // key. Queues PartAbcEvalJob (part_abc_eval_job.h) on the engine's evaluation pool, which
  // answers from there; a request the pool refuses is answered "0.0", "", "" at once. A malformed
  // request is not answered.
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
