#pragma once
// EngineUserMaps: RunningEngine's maps of the logged-in user, the keyword maps (by lower-case
// word and by keyword id, guarded by keyWordsLock) and the module map (guarded by modulesLock).
// switchUser empties them.

#include <map>
#include <shared_mutex>
#include <string>

namespace core {

// The scoring parameters of one keyword. A value-initialised entry is the default entry
// {0, 0, -1, ""} that lookups answer when they find nothing.
struct KeyWordEntry {
  float pvValue = 0.0f;
  float wvValue = 0.0f;
  float wcValue = -1.0f;
  std::string formula;
};

// True when the entry equals the default entry (weights compared as floats, formula empty).
bool IsDefaultKeyWordEntry(const KeyWordEntry& entry);

struct EngineUserMaps {
  std::shared_mutex keyWordsLock;
  std::map<std::string, KeyWordEntry> wordKeyWords;  // guarded by keyWordsLock
  std::map<int, KeyWordEntry> idKeyWords;            // guarded by keyWordsLock

  std::shared_mutex modulesLock;
  std::map<std::string, int> userModules;  // guarded by modulesLock
};

}  // namespace core
