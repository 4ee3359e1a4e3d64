#pragma once
// The steps of the export Tarnwick that stand apart from scoring: the path checks, the factor's
// range, the decoder's memory limit and budget and the writing of answer texts. Any thread;
// those touching the engine hold EngineMutex().

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "speech/engine/engine_namespace.h"

namespace SPEECH_ENGINE_NAMESPACE {

// 2 for a folder, 1 for anything else that exists, 0 when stat fails.
int PathKind(const std::string& path);

// factor itself from 0.5 to 1.5, else 1.0 (NaN included).
float NormalizeFactor(float factor);

// The system's available memory in MiB (MemAvailable of /proc/meminfo); a negative value when it
// cannot be read.
double AvailableMemoryMiB();
// Test seam: a source of the available memory in place of /proc/meminfo; empty restores it.
void SetAvailableMemorySource(std::function<double()> source);

// Below 2000 MiB of available memory, limits the started engine's decoder to 0.6 of it (whole
// MiB); otherwise, or when it cannot be read, leaves it unlimited.
void LimitDecoderMemory();

// The environment variable naming the memory budget of one call, in MiB.
inline constexpr char kMemoryBudgetVariable[] = "TARNWICK_MEMORY_BUDGET_MIB";
constexpr int kDefaultMemoryBudgetMiB = 1024;

// The memory budget of one call's trellis in MiB: kMemoryBudgetVariable when it holds a whole
// number from 1 to 1048576 and nothing else, else kDefaultMemoryBudgetMiB. Read at every call.
int MemoryBudgetMiB();

// Keeps the started engine's trellis for a network of nodes nodes within MemoryBudgetMiB():
// when the ring the decoder would keep (as LimitDecoderMemory left it) takes more, the decoder is
// limited to the budget and spills the frames beyond it to its cache folder. False, changing
// nothing, when not even the two rows a step needs (the frame decoded and the one before) fit.
bool FitDecoderToBudget(size_t nodes);

// The whole trellis of one call, in memory and spilled together, may take this many memory
// budgets: beyond it the spill would fill the cache folder's disk.
constexpr int kWholeTrellisBudgets = 4;

// True when the whole trellis of a recording of samples samples (untrimmed, so at least what is
// decoded) over a network of nodes nodes, frames × nodes × 72 bytes, stays within
// kWholeTrellisBudgets × MemoryBudgetMiB().
bool WholeTrellisFitsBudget(size_t nodes, int samples);

// Copies text into buffer, cut to capacity − 1 bytes and ended with a NUL; nothing for a null
// buffer. Allocates nothing.
void WriteText(char* buffer, int capacity, std::string_view text);

}  // namespace SPEECH_ENGINE_NAMESPACE
