/*
 * Creates the evaluator folder under the program folder and records its path for
 * GetEvaluatorFolder. It then strips the folder down to the three evaluator files, deleting every
 * subfolder and every other file. The answer is true only when all three files were found.
 */
#include "core/evaluator_folder.h"

#include <sys/stat.h>

#include <mutex>

#include "core/files.h"
#include "db/text_constants.h"

namespace core {

namespace {

struct EvaluatorFolderState {
  std::mutex mutex;
  std::string folder;  // guarded by mutex
};

EvaluatorFolderState& State() {
  static EvaluatorFolderState state;
  return state;
}

}  // namespace

bool PrepareEvaluatorFolder(const std::string& programFolder) {
  const std::string folder = programFolder + "/" + sql::kGorvaneDir;
  if (!IsDirectory(folder)) ::mkdir(folder.c_str(), 0777);
  {
    EvaluatorFolderState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // The path is recorded before the cleanup and even when files turn out to be missing, so
    // GetEvaluatorFolder answers it either way.
    state.folder = folder;
  }

  bool blankSeen = false;
  bool programSeen = false;
  bool librarySeen = false;
  for (const FolderEntry& entry : ListFolder(folder)) {
    // A folder that has one of the kept names is not matched here; it falls through and is
    // deleted.
    if (!entry.isFolder) {
      // The evaluator's own files are kept only under their exact names.
      if (entry.name == sql::kBlankWav) {
        blankSeen = true;
        continue;
      }
      if (entry.name == sql::kGorvaneExe) {
        programSeen = true;
        continue;
      }
      if (entry.name == sql::kQuendleDll) {
        librarySeen = true;
        continue;
      }
    }
    DeleteTree(folder + "/" + entry.name);
  }
  return blankSeen && programSeen && librarySeen;
}

// Answers an empty string until PrepareEvaluatorFolder has run.
std::string GetEvaluatorFolder() {
  EvaluatorFolderState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.folder;
}

}  // namespace core
