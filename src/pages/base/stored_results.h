#pragma once
// The learner's stored results as pages show them: the result row of one exercise in the user's
// ovt_resultlist, read through the rendering's PageRequest. Any rendering thread.

#include <optional>
#include <string>

namespace pages {

class PageRequest;

// One row of ovt_resultlist as a page shows it.
struct StoredResult {
  std::string resultUuid;  // in the page's encoding
  double fraction = 0.0;   // the score
  // The recorded answers, in the page's encoding; none when the column is NULL.
  std::optional<std::string> sendData;
};

// The first row of ovt_resultlist with the condition
// "objId ==<objId> AND unitId ==<unitId> AND type ==<unitType> AND actionType ==<actionType>"
// (a homework task's id, or minus a contest stage's id, in objId), read with
// PageRequest::readUser. None when nobody is logged in, the table is missing, no row matches or
// the read failed (PageRequest::databaseFailed then tells). Callers decide whether to look at
// all (a task id above 0, an upload count above 0).
std::optional<StoredResult> FindStoredResult(PageRequest& request, int objId, int unitId,
                                             int unitType, int actionType);

// OBJ_UNIT_SENDWAV of a practice page: "Y" when objId is a homework task (above 0) whose
// ovt_tasklist row "taskId == <objId>" has the sendDat text exactly "Y" (the task wants the
// recordings sent), else "N": also when nobody is logged in, the table is missing, no row
// matches or the read failed. No statement runs for objId 0 or below.
std::string TaskSendFlag(PageRequest& request, int objId);

}  // namespace pages
