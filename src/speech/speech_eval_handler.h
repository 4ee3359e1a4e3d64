#pragma once
// SpeechEvalHandler: takes "JsExt.SaveAudio", "JsExt.SpeechEval", "JsExt.SpeechEvalPlus",
// "JsExt.SpeechEvalPlusActivity", "JsExt.SpeechEvalPartAbc", "JsExt.SpeechEvalListenTest" and
// "JsExt.SpeechEvalCustom" but answers nothing yet; its work arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace speech {

class SpeechEvalHandler : public handlers::PendingHandler {
 public:
  SpeechEvalHandler()
      : PendingHandler({sql::kMsgSaveAudio, sql::kMsgSpeechEval, sql::kMsgSpeechEvalPlus,
                        sql::kMsgSpeechEvalPlusActivity, sql::kMsgSpeechEvalPartAbc,
                        sql::kMsgSpeechEvalListenTest, sql::kMsgSpeechEvalCustom}) {}
};

inline void RegisterSpeechEvalHandler(handlers::ProcessMessageDelegateSet& set) {
  handlers::RegisterDelegate<SpeechEvalHandler>(set);
}

}  // namespace speech
