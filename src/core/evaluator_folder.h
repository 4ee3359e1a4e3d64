#pragma once
// The working folder of the outside evaluator, "gorvane" in the program folder: cleaned at
// start-up and remembered for the evaluator's runner. The remembered text is guarded; any thread.

#include <string>

namespace core {

// Start-up step: creates programFolder + "/gorvane" when it is not a folder and remembers it as
// the evaluator folder; then deletes every subfolder and every file in it except "blank.wav",
// "Gorvane.exe" and "Quendle.dll" (exact spelling, letter case included). Answers true when all
// three were there.
bool PrepareEvaluatorFolder(const std::string& programFolder);

// The folder remembered by PrepareEvaluatorFolder; empty before the first call.
std::string GetEvaluatorFolder();

}  // namespace core
