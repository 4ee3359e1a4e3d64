/*
 * Builds the requests that send learning results, paper scores, shared tracks and integration
 * values. Each stores its parameters in setParams, with addResult for batch items, and turns them
 * into an address and, where overridden, a form body only when url() or postBody() is called. Text
 * values are percent-encoded, fractions are printed with %g, and the single and batch result
 * requests first remap type and actionType through ConvertResultType.
 */
#include "webapi/result_exchange_requests.h"

#include <cstdio>
#include <utility>

#include "core/text.h"
#include "db/text_constants.h"

namespace webapi {

namespace {

// Both use the same encoder; the flag tells a form-body value (false) from one placed in the
// address (true).
std::string FormValue(const std::string& text) { return core::EncodeQueryValue(text, false); }
std::string QueryValue(const std::string& text) { return core::EncodeQueryValue(text, true); }

// text as the inside of a JSON string: '"', '\' and control bytes escaped, other bytes kept.
std::string JsonStringValue(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Quote and backslash get a preceding backslash so they cannot end or break the JSON string.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// %g keeps six significant digits and drops trailing zeros: 85.0 gives "85", 0.1f gives "0.1", and
// 1234567 gives "1.23457e+06".
std::string FormatResultNumber(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Remaps type 0 with actionType 2 to 8, type 0 with actionType 3 to 10, and type 1 with actionType
// 2 to 9. A type of 10 with a positive objId then becomes 11, and other types pass through. The
// returned actionType replaces the input: 1 when objId is 0 or less, else 0. Example: objId 5,
// type 0, actionType 3 gives 11 and 0; objId 0 with the same gives 10 and 1.
SentResultType ConvertResultType(int objId, int type, int actionType) {
  if (type == 0 && actionType == 2) {
    type = 8;
  } else if (type == 0 && actionType == 3) {
    type = 10;
  } else if (type == 1 && actionType == 2) {
    type = 9;
  }
  if (type == 10 && objId > 0) type = 11;
  return {type, objId <= 0 ? 1 : 0};
}

SendResultRequest::SendResultRequest(std::string baseUrl, core::RunningEngine& engine)
    : ApiRequest(std::move(baseUrl), 6, 20, false, engine) {}

void SendResultRequest::setParams(std::string sessionKey, int objId, int unitId, int type,
                                  int actionType, float fraction, std::string uuid,
                                  std::string taskTime, int state, int fileNo, std::string files) {
  // Converted once here, so url() and postBody() send the remapped type and actionType, never the
  // caller's.
  const SentResultType sent = ConvertResultType(objId, type, actionType);
  sessionKey_ = std::move(sessionKey);
  objId_ = objId;
  unitId_ = unitId;
  type_ = sent.type;
  actionType_ = sent.actionType;
  fraction_ = fraction;
  uuid_ = std::move(uuid);
  taskTime_ = std::move(taskTime);
  state_ = state;
  fileNo_ = fileNo;
  files_ = std::move(files);
}

std::string SendResultRequest::url() { return baseUrl() + sql::kActionSendResult; }

std::string SendResultRequest::postBody() const {
  // Only the text fields are encoded; integers are sent as decimal and the fraction through
  // FormatResultNumber.
  return "sessionKey=" + FormValue(sessionKey_) + "&objId=" + std::to_string(objId_) +
         "&unitId=" + std::to_string(unitId_) + "&type=" + std::to_string(type_) +
         "&actionType=" + std::to_string(actionType_) +
         "&fraction=" + FormatResultNumber(fraction_) + "&UUID=" + FormValue(uuid_) +
         "&taskTime=" + FormValue(taskTime_) + "&state=" + std::to_string(state_) +
         "&fileNo=" + std::to_string(fileNo_) + "&files=" + FormValue(files_);
}

SendActivityResultRequest::SendActivityResultRequest(std::string baseUrl,
                                                     core::RunningEngine& engine)
    : ApiRequest(std::move(baseUrl), 6, 20, false, engine) {}

void SendActivityResultRequest::setParams(std::string sessionKey, int activityId, int stageId,
                                          int resGroupId, int resId, int type, int actionType,
                                          float fraction, std::string uuid, std::string taskTime,
                                          int state, int fileNo, std::string files) {
  // Unlike SendResultRequest, type and actionType are stored as given, with no ConvertResultType.
  sessionKey_ = std::move(sessionKey);
  activityId_ = activityId;
  stageId_ = stageId;
  resGroupId_ = resGroupId;
  resId_ = resId;
  type_ = type;
  actionType_ = actionType;
  fraction_ = fraction;
  uuid_ = std::move(uuid);
  taskTime_ = std::move(taskTime);
  state_ = state;
  fileNo_ = fileNo;
  files_ = std::move(files);
}

std::string SendActivityResultRequest::url() { return baseUrl() + sql::kActionSendActivityResult; }

std::string SendActivityResultRequest::postBody() const {
  // objId and unitId are sent as empty values; the activity, stage and resource ids take their
  // place.
  return "sessionKey=" + FormValue(sessionKey_) +
         "&objId=&unitId=&activityId=" + std::to_string(activityId_) +
         "&stageId=" + std::to_string(stageId_) + "&resGroupId=" + std::to_string(resGroupId_) +
         "&resId=" + std::to_string(resId_) + "&type=" + std::to_string(type_) +
         "&actionType=" + std::to_string(actionType_) +
         "&fraction=" + FormatResultNumber(fraction_) + "&UUID=" + FormValue(uuid_) +
         "&taskTime=" + FormValue(taskTime_) + "&state=" + std::to_string(state_) +
         "&fileNo=" + std::to_string(fileNo_) + "&files=" + FormValue(files_);
}

SendBatchResultRequest::SendBatchResultRequest(std::string baseUrl, core::RunningEngine& engine)
    : ApiRequest(std::move(baseUrl), 6, 20, false, engine) {}

// addResult converts with objId_, so setParams must come first; items added earlier were converted
// with the objId_ of that moment.
void SendBatchResultRequest::setParams(std::string sessionKey, int objId) {
  sessionKey_ = std::move(sessionKey);
  objId_ = objId;
}

void SendBatchResultRequest::addResult(int unitId, int type, int actionType, float fraction,
                                       std::string uuid, std::string taskTime, int state,
                                       int fileNo, std::string files) {
  // Each item is remapped on its own, all with the batch's objId_.
  const SentResultType sent = ConvertResultType(objId_, type, actionType);
  items_.push_back({unitId, sent.type, sent.actionType, fraction, std::move(uuid),
                    std::move(taskTime), state, fileNo, std::move(files)});
}

std::string SendBatchResultRequest::url() {
  // The session key and objId travel in the address; only the items go in the body.
  return baseUrl() + sql::kActionSendBatchResult + "&sessionKey=" + QueryValue(sessionKey_) +
         "&objId=" + std::to_string(objId_);
}

std::string SendBatchResultRequest::postBody() const {
  // Every member, numbers included, is written as a JSON string, e.g. "unitId": "3".
  auto member = [](const char* name, const std::string& value) {
    return std::string("\"") + name + "\": \"" + JsonStringValue(value) + "\"";
  };
  std::string data = "[";
  for (const BatchResultItem& item : items_) {
    // A size of 1 means only "[" is written yet, so this is the first item and gets no leading
    // separator.
    data += data.size() == 1 ? "{" : ", {";
    data += member("unitId", std::to_string(item.unitId)) + ", " +
            member("type", std::to_string(item.type)) + ", " +
            member("actionType", std::to_string(item.actionType)) + ", " +
            member("fraction", FormatResultNumber(item.fraction)) + ", " +
            member("UUID", item.uuid) + ", " + member("taskTime", item.taskTime) + ", " +
            member("state", std::to_string(item.state)) + ", " +
            member("fileNo", std::to_string(item.fileNo)) + ", " + member("files", item.files) +
            "}";
  }
  // With no items the array is "[]", and that is still sent as data.
  data += "]";
  // The whole JSON text is form-encoded as the single data value.
  return "data=" + FormValue(data);
}

SendPaperResultRequest::SendPaperResultRequest(std::string baseUrl, core::RunningEngine& engine)
    : ApiRequest(std::move(baseUrl), 6, 20, false, engine) {}

void SendPaperResultRequest::setParams(std::string sessionKey, int paperId, double paperScore,
                                       std::string partScore, std::string resultContent,
                                       std::string reportContent, int testId) {
  sessionKey_ = std::move(sessionKey);
  paperId_ = paperId;
  paperScore_ = paperScore;
  partScore_ = std::move(partScore);
  resultContent_ = std::move(resultContent);
  reportContent_ = std::move(reportContent);
  testId_ = testId;
}

std::string SendPaperResultRequest::url() { return baseUrl() + sql::kActionSendPaperResult; }

std::string SendPaperResultRequest::postBody() const {
  // reportContent is written before resultContent in the body.
  return "sessionKey=" + FormValue(sessionKey_) + "&paperId=" + std::to_string(paperId_) +
         "&paperScore=" + FormatResultNumber(paperScore_) + "&partScore=" + FormValue(partScore_) +
         "&reportContent=" + FormValue(reportContent_) +
         "&resultContent=" + FormValue(resultContent_) + "&testId=" + std::to_string(testId_);
}

SendSharedTrackRequest::SendSharedTrackRequest(std::string baseUrl, core::RunningEngine& engine)
    : ApiRequest(std::move(baseUrl), 6, 20, false, engine) {}

void SendSharedTrackRequest::setParams(std::string sessionKey, int unitId, int publicType,
                                       std::string publicName, float fraction, std::string taskTime,
                                       std::string file) {
  sessionKey_ = std::move(sessionKey);
  unitId_ = unitId;
  publicType_ = publicType;
  publicName_ = std::move(publicName);
  fraction_ = fraction;
  taskTime_ = std::move(taskTime);
  file_ = std::move(file);
}

std::string SendSharedTrackRequest::url() {
  // Every parameter goes in the address, with text query-encoded; no postBody is defined here.
  return baseUrl() + sql::kActionSendSharedTrack + "&sessionKey=" + QueryValue(sessionKey_) +
         "&unitId=" + std::to_string(unitId_) + "&publicName=" + QueryValue(publicName_) +
         "&publicType=" + std::to_string(publicType_) +
         "&fraction=" + FormatResultNumber(fraction_) + "&taskTime=" + QueryValue(taskTime_) +
         "&file=" + QueryValue(file_);
}

AddIntegrationValueRequest::AddIntegrationValueRequest(std::string baseUrl,
                                                       core::RunningEngine& engine)
    : ApiRequest(std::move(baseUrl), 2, 4, false, engine) {}

void AddIntegrationValueRequest::setParams(int userId, int actionType, int relationId, int level) {
  userId_ = userId;
  actionType_ = actionType;
  relationId_ = relationId;
  level_ = level;
}

std::string AddIntegrationValueRequest::url() {
  // The query starts with "?" after this constant, while the other addresses append "&" to their
  // action constant.
  return baseUrl() + sql::kOvtAddIntegrationValue + "?userId=" + std::to_string(userId_) +
         "&actionType=" + std::to_string(actionType_) +
         "&relationId=" + std::to_string(relationId_) + "&level=" + std::to_string(level_);
}

}  // namespace webapi
