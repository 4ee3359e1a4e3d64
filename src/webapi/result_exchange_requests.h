#pragma once
// The requests that carry locally produced results to the server: single free-practice and
// contest results, the results of one homework task at once, test-paper scores, published
// dubbing tracks and earned points. Each only builds its URL (and form body); the caller sends
// it once with post() or get() and, when that succeeded, asks its reply check. Short-lived
// values of the result synchronisation; one thread.
//
// Every text value is encoded as a query or form value (EncodeQueryValue), so texts holding
// "&", "+", "=" or "%" reach the server intact; ordinary texts go out byte for byte. fraction
// and paperScore are written with at most 6 significant digits, as "%g" does.

#include <string>
#include <vector>

#include "core/running_engine.h"
#include "webapi/api_request.h"

namespace webapi {

// v with at most 6 significant digits, trailing zeros dropped, exponent form only for
// exponents below -4 or from 6 up: 100 "100", 66.666664 "66.6667", 1234567 "1.23457e+06".
std::string FormatResultNumber(double v);

// The type and actionType a result is sent with, from the stored ones and the homework task id
// objId (0 or less: no task). type 0 with actionType 2 becomes 8, with 3 becomes 10; type 1
// with actionType 2 becomes 9; a type 10 of a task becomes 11. The actionType sent is 1 without
// a task, else 0.
struct SentResultType {
  int type;
  int actionType;
};
SentResultType ConvertResultType(int objId, int type, int actionType);

// One free-practice (objId 0) or homework result: POST of the form body to
// base URL + "index.do?action=sendResult". Reply check: isResultOk().
class SendResultRequest : public ApiRequest {
 public:
  // baseUrl: the API server base URL. Time-outs 6 s to connect, 20 s in all.
  explicit SendResultRequest(std::string baseUrl,
                             core::RunningEngine& engine = core::RunningEngine::instance());

  // Stores the values, type and actionType converted by ConvertResultType with objId. files:
  // the recordings' names joined by "$".
  void setParams(std::string sessionKey, int objId, int unitId, int type, int actionType,
                 float fraction, std::string uuid, std::string taskTime, int state, int fileNo,
                 std::string files);

  std::string url() override;
  std::string postBody() const override;

 private:
  std::string sessionKey_;
  int objId_ = 0;
  int unitId_ = 0;
  int type_ = 0;
  int actionType_ = 0;
  float fraction_ = 0;
  std::string uuid_;
  std::string taskTime_;
  int state_ = 0;
  int fileNo_ = 0;
  std::string files_;
};

// One contest result: POST to base URL + "index.do?action=sendActivityResult". The form sends
// objId and unitId empty. Reply check: isResultOk().
class SendActivityResultRequest : public ApiRequest {
 public:
  // baseUrl: the API server base URL. Time-outs 6 s to connect, 20 s in all.
  explicit SendActivityResultRequest(std::string baseUrl,
                                     core::RunningEngine& engine = core::RunningEngine::instance());

  // Stores the values unchanged.
  void setParams(std::string sessionKey, int activityId, int stageId, int resGroupId, int resId,
                 int type, int actionType, float fraction, std::string uuid, std::string taskTime,
                 int state, int fileNo, std::string files);

  std::string url() override;
  std::string postBody() const override;

 private:
  std::string sessionKey_;
  int activityId_ = 0;
  int stageId_ = 0;
  int resGroupId_ = 0;
  int resId_ = 0;
  int type_ = 0;
  int actionType_ = 0;
  float fraction_ = 0;
  std::string uuid_;
  std::string taskTime_;
  int state_ = 0;
  int fileNo_ = 0;
  std::string files_;
};

// One result of a homework batch; type and actionType already converted.
struct BatchResultItem {
  int unitId = 0;
  int type = 0;
  int actionType = 0;
  float fraction = 0;
  std::string uuid;
  std::string taskTime;
  int state = 0;
  int fileNo = 0;
  std::string files;
};

// Every result of one homework task: POST of "data=" and a JSON array of the items to
// base URL + "index.do?action=sendBatchResult&sessionKey=<key>&objId=<task id>". Reply check:
// isResultOk().
class SendBatchResultRequest : public ApiRequest {
 public:
  // baseUrl: the API server base URL. Time-outs 6 s to connect, 20 s in all.
  explicit SendBatchResultRequest(std::string baseUrl,
                                  core::RunningEngine& engine = core::RunningEngine::instance());

  // Called before the first addResult, whose conversion uses objId.
  void setParams(std::string sessionKey, int objId);
  // Appends one item, type and actionType converted by ConvertResultType with the task's objId.
  void addResult(int unitId, int type, int actionType, float fraction, std::string uuid,
                 std::string taskTime, int state, int fileNo, std::string files);
  const std::vector<BatchResultItem>& items() const { return items_; }

  std::string url() override;
  // "data=" and [{"unitId": "1", "type": "8", ...}, {...}] (every value quoted, JSON-escaped),
  // the whole array encoded as a form value; "data=[]" without items.
  std::string postBody() const override;

 private:
  std::string sessionKey_;
  int objId_ = 0;
  std::vector<BatchResultItem> items_;
};

// One test-paper score: POST to base URL + "index.do?action=sendPaperResult". The texts are
// sent as given (the handler passes them as stored, UTF-8). Reply check: isResultOk().
class SendPaperResultRequest : public ApiRequest {
 public:
  // baseUrl: the API server base URL. Time-outs 6 s to connect, 20 s in all.
  explicit SendPaperResultRequest(std::string baseUrl,
                                  core::RunningEngine& engine = core::RunningEngine::instance());

  void setParams(std::string sessionKey, int paperId, double paperScore, std::string partScore,
                 std::string resultContent, std::string reportContent, int testId);

  std::string url() override;
  std::string postBody() const override;

 private:
  std::string sessionKey_;
  int paperId_ = 0;
  double paperScore_ = 0;
  std::string partScore_;
  std::string resultContent_;
  std::string reportContent_;
  int testId_ = 0;
};

// One published dubbing track: GET of base URL + "index.do?action=sendSharedTrack" and its
// values. Reply check: isResultOk().
class SendSharedTrackRequest : public ApiRequest {
 public:
  // baseUrl: the API server base URL. Time-outs 6 s to connect, 20 s in all.
  explicit SendSharedTrackRequest(std::string baseUrl,
                                  core::RunningEngine& engine = core::RunningEngine::instance());

  void setParams(std::string sessionKey, int unitId, int publicType, std::string publicName,
                 float fraction, std::string taskTime, std::string file);

  std::string url() override;

 private:
  std::string sessionKey_;
  int unitId_ = 0;
  int publicType_ = 0;
  std::string publicName_;
  float fraction_ = 0;
  std::string taskTime_;
  std::string file_;
};

// Points earned by the user: GET of base URL + "ovtInterface/data/addIntegrationValue.do" and
// its values. Reply check: isCodeOk().
class AddIntegrationValueRequest : public ApiRequest {
 public:
  // baseUrl: the second server base URL. Time-outs 2 s to connect, 4 s in all.
  explicit AddIntegrationValueRequest(
      std::string baseUrl, core::RunningEngine& engine = core::RunningEngine::instance());

  void setParams(int userId, int actionType, int relationId, int level);

  std::string url() override;

 private:
  int userId_ = 0;
  int actionType_ = 0;
  int relationId_ = 0;
  int level_ = 0;
};

}  // namespace webapi
