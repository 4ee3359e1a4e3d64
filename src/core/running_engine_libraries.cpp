// Playlists and the listening, lexicon and grammar item libraries: placeholders that answer their
// failure values until the natives over ovt_playlist, ovt_playwavlist and the library tables
// land.

#include "core/running_engine.h"

namespace core {

bool RunningEngine::NewPlayList(const std::string& /*playListId*/,
                                const std::string& /*playListName*/,
                                const std::string& /*clonedPlayListId*/) {
  return false;
}

bool RunningEngine::AddWavToPlayList(const std::string& /*playListId*/, int /*unitId*/,
                                     int /*unitType*/, const std::string& /*wavUrl*/,
                                     int /*flag*/) {
  return false;
}

bool RunningEngine::DelPlayList(const std::string& /*playListId*/) { return false; }

bool RunningEngine::DelWavFromPlayList(int /*keyId*/) { return false; }

bool RunningEngine::RenamePlayList(const std::string& /*playListId*/,
                                   const std::string& /*playListName*/) {
  return false;
}

bool RunningEngine::ClearPlayList(const std::string& /*playListId*/) { return false; }

bool RunningEngine::hitCountLstLibItem(int /*libItemId*/) { return false; }

bool RunningEngine::hitCountLexLibItem(int /*libItemId*/) { return false; }

bool RunningEngine::hitCountGramLibItem(int /*libItemId*/) { return false; }

bool RunningEngine::isWordExUnitZipFileReady(const std::string& /*dlZipPathUtf8*/) { return false; }

std::string RunningEngine::getNeedDownloadLstLibsInfo() { return "[]"; }

std::string RunningEngine::getNeedDownloadLstItemsInfo() { return "[]"; }

std::string RunningEngine::getNeedDownloadLexLibsInfo() { return "[]"; }

std::string RunningEngine::getNeedDownloadLexItemsInfo() { return "[]"; }

std::string RunningEngine::getNeedDownloadGramLibsInfo() { return "[]"; }

std::string RunningEngine::getNeedDownloadGramItemsInfo() { return "[]"; }

int RunningEngine::getLstlibItemsCountForUser() { return 0; }

int RunningEngine::getLexlibItemsCountForUser() { return 0; }

int RunningEngine::getGramlibItemsCountForUser() { return 0; }

}  // namespace core
