#pragma once
// Runs the browser engine stand-in for the lifetime of the object: the constructor
// initialises it on the calling thread (which becomes UI), the destructor shuts it down.
// Construct and destroy it on the same thread, typically the test's main thread.

#include <gtest/gtest.h>

#include "platform/cef_app.h"

namespace testsupport {

class ScopedEngine {
 public:
  explicit ScopedEngine(CefRefPtr<CefApp> app = nullptr, const CefSettings& settings = {}) {
    EXPECT_TRUE(CefInitialize(CefMainArgs(), settings, app));
  }
  ~ScopedEngine() { CefShutdown(); }
  ScopedEngine(const ScopedEngine&) = delete;
  ScopedEngine& operator=(const ScopedEngine&) = delete;
};

}  // namespace testsupport
