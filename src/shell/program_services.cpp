/*
 * Gives the engine its services through the web API and the speech engine; each network call sends
 * one request to the engine's server URL and answers whether it succeeded.
 */
#include "shell/program_services.h"

#include "speech/engine/eval_engine.h"
#include "webapi/modify_unit_list_request.h"
#include "webapi/ping_request.h"

namespace shell {

ProgramServices::ProgramServices(core::RunningEngine& engine) : engine_(engine) {}

bool ProgramServices::pingServer() {
  webapi::PingRequest ping(engine_.getServerUrl(), engine_);
  return ping.get() && ping.checkReply();
}

bool ProgramServices::fetchModifiedUnits(const std::string& timestamp, std::vector<int>& unitIds,
                                         std::string& replyTimestamp) {
  webapi::ModifyUnitListRequest request(engine_.getServerUrl(), engine_);
  request.setTimestamp(timestamp);
  // On a failed request or a result that is not OK, false is returned and unitIds and
  // replyTimestamp are left as they were.
  if (!request.get() || !request.isResultOk()) return false;
  unitIds = request.updatedUnitIds();
  replyTimestamp = request.replyTimestamp();
  return true;
}

// Inside a session, so that a page or handler still scoring finishes before the model goes.
void ProgramServices::releaseEvalEngine() {
  speech::EngineSession session;
  speech::EvalEngineRelease();
}

}  // namespace shell
