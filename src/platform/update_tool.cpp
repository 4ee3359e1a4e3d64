/*
 * Records each updater call in the shared UpdaterState log, with its arguments turned into text:
 * UTF-16 texts as UTF-8, numbers in decimal, callbacks as "set" or "null". The two callback
 * setters also store their function pointer atomically; the test controls read it from there when
 * they play a shutdown request. No call checks the order of the others, so init, check and cleanup
 * are logged however they arrive.
 */
#include "platform/update_tool.h"

#include "platform/code_page.h"
#include "platform/update_tool_internal.h"

namespace platform {

using detail::updater;

namespace {

std::string Utf8(const std::u16string& text) { return WideToMultiByte(CodePage::kUtf8, text); }

template <typename Callback>
std::string Described(Callback callback) {
  // Only whether a callback was given is logged, so the record can be compared with fixed expected
  // values.
  return callback != nullptr ? "set" : "null";
}

}  // namespace

void UpdaterSetAppDetails(const std::u16string& companyName, const std::u16string& appName,
                          const std::u16string& appVersion) {
  updater().log.add("set_app_details", {Utf8(companyName), Utf8(appName), Utf8(appVersion)});
}

void UpdaterSetAutomaticCheckForUpdates(int state) {
  updater().log.add("set_automatic_check_for_updates", {std::to_string(state)});
}

void UpdaterSetCanShutdownCallback(UpdaterCanShutdownCallback callback) {
  updater().canShutdown = callback;
  updater().log.add("set_can_shutdown_callback", {Described(callback)});
}

void UpdaterSetShutdownRequestCallback(UpdaterShutdownRequestCallback callback) {
  updater().shutdownRequest = callback;
  updater().log.add("set_shutdown_request_callback", {Described(callback)});
}

void UpdaterSetFeedUrl(const std::string& url) { updater().log.add("set_feed_url", {url}); }

void UpdaterInit() { updater().log.add("init"); }

void UpdaterCheckUpdateWithoutUi() { updater().log.add("check_update_without_ui"); }

void UpdaterCleanup() { updater().log.add("cleanup"); }

namespace detail {

UpdaterState& updater() {
  // Allocated once and never deleted, so calls made while the process exits still find it.
  static UpdaterState* u = new UpdaterState;
  return *u;
}

}  // namespace detail

}  // namespace platform
