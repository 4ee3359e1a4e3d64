#pragma once
// GetIntegrationValueHandler: takes "JsExt.GetIntegrationValue" and every name beginning with
// "JsExt.GetSpecialTrainList" but answers nothing yet; its work arrives later.

#include "db/text_constants.h"
#include "handlers/pending_handler.h"

namespace handlers {

class GetIntegrationValueHandler : public PendingHandler {
 public:
  GetIntegrationValueHandler()
      : PendingHandler({sql::kMsgGetIntegrationValue, PlainPrefix(sql::kMsgGetSpecialTrainList)}) {}
};

inline void RegisterGetIntegrationValueHandler(ProcessMessageDelegateSet& set) {
  RegisterDelegate<GetIntegrationValueHandler>(set);
}

}  // namespace handlers
