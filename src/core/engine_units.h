#pragma once
// EngineUnits: RunningEngine's unit part, the unit content map (guarded by contentsLock), the
// unit package map (guarded by packagesLock, reached through changeUnitPackages and
// readUnitPackages, defined here), the renderer's unit download callbacks and the renderers of
// a unit's inner template.

#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>

#include "core/inner_template_renderers.h"
#include "core/running_engine.h"
#include "platform/cef_v8.h"

namespace core {

// Two numbers ordered by the first, then the second. The unit package map keys by
// (unit type, unit id), the unit content map by (unit id, unit type).
struct UnitKey {
  int first = 0;
  int second = 0;
};
bool operator<(const UnitKey& a, const UnitKey& b);

// An installed or downloading unit package.
struct UzfDownloadEntry {
  int unitType = 0;
  int unitId = 0;
  std::string folder;  // the package folder, no trailing separator
  bool ready = false;
  int progress = 0;  // percent, 0 to 100
};

// A unit's texts from the catalogues.
struct UnitInfo {
  int unitId = 0;
  int unitType = 0;
  std::string unitName;
  std::string content;
  std::string zipFile;
};

using UnitPackageMap = std::map<UnitKey, UzfDownloadEntry>;
// Units by (unit id, unit type). A class rather than an alias, so that running_engine.h can
// declare it without <map>.
class UnitContentMap : public std::map<UnitKey, UnitInfo> {
 public:
  using std::map<UnitKey, UnitInfo>::map;
};
// A page callback kept for a unit download: (handle text, browser id) -> (context, function).
using UzfCallbackKey = std::pair<std::string, int>;
using UzfCallback = std::pair<CefRefPtr<CefV8Context>, CefRefPtr<CefV8Value>>;
using UnitCallbackMap = std::map<UnitKey, std::map<UzfCallbackKey, UzfCallback>>;

struct EngineUnits {
  std::shared_mutex contentsLock;
  UnitContentMap contents;  // guarded by contentsLock

  std::shared_mutex packagesLock;
  UnitPackageMap packages;  // guarded by packagesLock

  // Used only on the renderer thread by the unit-download relay.
  UnitCallbackMap downloadCallbacks;

  // Set before other threads use the engine, only read afterwards.
  InnerTemplateRenderers innerTemplates;
};

template <typename Fn>
decltype(auto) RunningEngine::changeUnitPackages(Fn&& fn) {
  std::unique_lock<std::shared_mutex> lock(units_->packagesLock);
  return fn(units_->packages);
}

template <typename Fn>
decltype(auto) RunningEngine::readUnitPackages(Fn&& fn) const {
  std::shared_lock<std::shared_mutex> lock(units_->packagesLock);
  return fn(static_cast<const UnitPackageMap&>(units_->packages));
}

}  // namespace core
