#pragma once
// EngineServices: what start-up and shutdown of the engine call in the layers above the core
// (the web API client and the speech engine). The program entry supplies the implementation and
// keeps it alive until RunningEngine::shutDown has returned. Called on the main thread only.

#include <string>
#include <vector>

namespace core {

class EngineServices {
 public:
  virtual ~EngineServices() = default;

  // One clock request to the API server. True when the transfer completed and the reply passed
  // its check; an accepted reply also sets the engine's server clock when it carries one.
  virtual bool pingServer() = 0;

  // Asks the API server which unit packages changed since timestamp (the stored zip-log stamp,
  // empty when there is none). True when the transfer completed and the reply's "result" is
  // true: unitIds then holds the changed unit ids in the reply's order and replyTimestamp the
  // reply's own stamp (empty when it has none). False leaves both untouched.
  virtual bool fetchModifiedUnits(const std::string& timestamp, std::vector<int>& unitIds,
                                  std::string& replyTimestamp) = 0;

  // Frees the speech engine's model, network and decoder. Shutdown calls it only when a login
  // has started the engine.
  virtual void releaseEvalEngine() = 0;
};

}  // namespace core
