// The renderer side of unit-package downloads: the page callbacks per unit, the request to the
// browser side for a unit not yet known, and the relay of the download job's replies to every
// callback of the unit, followed by the update of the unit package map.

#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "core/engine_units.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "core/v8_lists.h"
#include "platform/cef_process_message.h"
#include "platform/cef_thread.h"
#include "platform/cef_v8.h"
#include "platform/code_page.h"
#include "platform/uuid.h"

namespace core {

namespace {

constexpr char16_t kUzfDownloadMessage[] = u"JsExt.UzfDownload";
constexpr char kHandlePrefix[] = "uzf_dl#";
constexpr char kStatusOk[] = "OVT_OK";
constexpr char kStatusError[] = "OVT_ERROR";

// The decimal number a progress status begins with; 0 when there is none or it does not fit.
int LeadingPercent(const std::string& status) {
  errno = 0;
  const long value = std::strtol(status.c_str(), nullptr, 10);
  if (errno == ERANGE || value > INT_MAX || value < INT_MIN) return 0;
  return static_cast<int>(value);
}

}  // namespace

std::string RunningEngine::downloadUnitZipFile(int unitType, int unitId,
                                               const std::string& remotePath,
                                               const std::string& extra, int browserId,
                                               CefRefPtr<CefV8Context> context,
                                               CefRefPtr<CefV8Value> callback, int& progress) {
  assert(CurrentlyOn(TID_RENDERER));
  const UnitKey key{unitType, unitId};
  const std::string folder = DownloadEntryFolder(programFolder_, unitType, unitId);
  bool isNew = false;
  bool ready = false;
  changeUnitPackages([&](UnitPackageMap& packages) {
    auto [entry, inserted] =
        packages.try_emplace(key, UzfDownloadEntry{unitType, unitId, folder, false, 0});
    isNew = inserted;
    ready = entry->second.ready;
    progress = entry->second.progress;
  });

  // Only the first caller of a unit starts its download; later ones wait for the same replies.
  CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
  if (isNew && browser) {
    CefRefPtr<CefProcessMessage> request = CefProcessMessage::Create(kUzfDownloadMessage);
    CefRefPtr<CefListValue> arguments = request->GetArgumentList();
    arguments->SetInt(0, unitType);
    arguments->SetInt(1, unitId);
    arguments->SetString(2, AnsiToWide(remotePath));
    if (!extra.empty()) arguments->SetString(3, AnsiToWide(extra));
    browser->SendProcessMessage(PID_BROWSER, request);
  }

  if (ready || !callback) return std::string();
  assert(context);
  std::string handle = kHandlePrefix + platform::NewUuidText();
  units_->downloadCallbacks[key][UzfCallbackKey(handle, browserId)] =
      UzfCallback(context, callback);
  return handle;
}

void RunningEngine::dispatchUzfDownload(int /*unitType*/, int /*unitId*/,
                                        CefRefPtr<CefProcessMessage> message) {
  assert(CurrentlyOn(TID_RENDERER));
  if (!message || message->GetName() != kUzfDownloadMessage) return;
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  if (arguments->GetSize() != 3 || arguments->GetType(0) != VTYPE_INT ||
      arguments->GetType(1) != VTYPE_INT || arguments->GetType(2) != VTYPE_STRING) {
    return;
  }
  const int unitId = arguments->GetInt(1);
  const UnitKey key{arguments->GetInt(0), unitId};
  const std::string status =
      platform::WideToMultiByte(platform::CodePage::kUtf8, arguments->GetString(2));

  // The map follows the reply before any page hears it: a page that asks for the unit again
  // from its "OVT_ERROR" callback finds it absent and starts a new download.
  const bool ok = status == kStatusOk;
  const bool error = status == kStatusError;
  const int percent = ok || error ? 0 : LeadingPercent(status);
  changeUnitPackages([&](UnitPackageMap& packages) {
    auto entry = packages.find(key);
    if (entry == packages.end()) return;
    if (error || (ok && unitId < 0)) {
      packages.erase(entry);  // absent again: the next call downloads anew
    } else if (ok) {
      entry->second.ready = true;
    } else {
      entry->second.progress = percent;
    }
  });

  UnitCallbackMap& registry = units_->downloadCallbacks;
  auto unit = registry.find(key);
  if (unit == registry.end()) return;
  // A callback may add or remove callbacks of this unit (or drop all of its page's), so the
  // walk goes over a copy and skips a callback removed before its turn. No lock is held while
  // a page runs.
  const std::map<UzfCallbackKey, UzfCallback> callbacks = unit->second;
  for (const auto& [callbackKey, callback] : callbacks) {
    auto live = registry.find(key);
    if (live == registry.end() || live->second.count(callbackKey) == 0) continue;
    CefRefPtr<CefV8Value> replyArguments = CefV8Value::CreateArray(3);
    ListToV8Array(arguments, replyArguments);
    callback.first->Enter();
    callback.second->ExecuteFunction(
        nullptr, {CefV8Value::CreateString(kUzfDownloadMessage), replyArguments});
    callback.first->Exit();
  }
  if (!ok && !error) return;
  // The download has ended for the callbacks that heard it; one a page added meanwhile waits
  // for the download it started.
  auto live = registry.find(key);
  if (live == registry.end()) return;
  for (const auto& entry : callbacks) live->second.erase(entry.first);
  if (live->second.empty()) registry.erase(live);
}

bool RunningEngine::RemoveUzfDownloadCallback(int unitType, int unitId,
                                              const std::string& handleUtf8, int browserId) {
  assert(CurrentlyOn(TID_RENDERER));
  auto unit = units_->downloadCallbacks.find(UnitKey{unitType, unitId});
  if (unit == units_->downloadCallbacks.end()) return false;
  return unit->second.erase(UzfCallbackKey(handleUtf8, browserId)) > 0;
}

bool RunningEngine::RemoveAllUzfDownloadCallback(CefRefPtr<CefV8Context> context) {
  assert(CurrentlyOn(TID_RENDERER));
  for (auto& [key, callbacks] : units_->downloadCallbacks) {
    for (auto it = callbacks.begin(); it != callbacks.end();) {
      it = it->second.first->IsSame(context) ? callbacks.erase(it) : std::next(it);
    }
  }
  return true;
}

}  // namespace core
