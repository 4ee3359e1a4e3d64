#pragma once
// ProgramServices: the program's EngineServices, made of the web API client's clock and
// changed-units requests and the speech engine's release. Created by the program entry before
// RunningEngine::startUp and kept until shutDown has returned; main thread.

#include <string>
#include <vector>

#include "core/engine_services.h"
#include "core/running_engine.h"

namespace shell {

class ProgramServices : public core::EngineServices {
 public:
  // The requests go to engine's API server base URL and borrow its general curl pool. engine
  // must outlive this object.
  explicit ProgramServices(core::RunningEngine& engine = core::RunningEngine::instance());

  // One PingRequest: sent, then its reply checked.
  bool pingServer() override;
  // One ModifyUnitListRequest carrying timestamp.
  bool fetchModifiedUnits(const std::string& timestamp, std::vector<int>& unitIds,
                          std::string& replyTimestamp) override;
  // EvalEngineRelease inside an engine session: waits for a session another thread holds.
  void releaseEvalEngine() override;

 private:
  core::RunningEngine& engine_;
};

}  // namespace shell
