#pragma once
// The engine a test set for the pages, shared with its test controls; not for the program's
// code.

#include <atomic>

namespace core {
class RunningEngine;
}  // namespace core

namespace pages::detail {

// The engine pages read instead of RunningEngine::instance(); null for none. Atomic although
// tests set it before rendering starts: a reader on another thread must never see a
// half-written value.
std::atomic<core::RunningEngine*>& testPageEngine();

}  // namespace pages::detail
