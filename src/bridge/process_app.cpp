/*
 * Lets page scripts exchange named messages with the browser process, and fans every renderer
 * event out to the render delegates. A page registers a function with setMessageCallback and gets
 * back a unique name, then sends requests with sendMessage. Each incoming process message goes to
 * the delegates first; if none takes it, replyToCallback looks up the name and the receiving
 * browser's id in callbacks_ and runs the stored function inside its page's context. When a
 * context is released, its entries and the engine's unit-download callbacks for it are dropped, so
 * no reply reaches a page that is gone. The callback map and the message paths assert that they
 * run on the renderer thread.
 */
#include "bridge/process_app.h"

#include <cassert>

#include "bridge/native_api_handler.h"
#include "bridge/native_functions.h"
#include "core/running_engine.h"
#include "core/v8_lists.h"
#include "db/text_constants.h"
#include "platform/cef_cookie_manager.h"
#include "platform/cef_thread.h"
#include "platform/cef_v8.h"
#include "platform/code_page.h"
#include "platform/uuid.h"

namespace bridge {

// The delegates are made here, before any renderer event can arrive. The cookie scheme list is
// fixed here and read later by OnContextInitialized.
ProcessApp::ProcessApp(core::RunningEngine& engine)
    : engine_(engine), cookieableSchemes_{u"http", u"https"} {
  createRenderDelegates();
}

void ProcessApp::createRenderDelegates() {
  // The set of CefRefPtr takes a reference to each new delegate and keeps it for the app's
  // lifetime; its order is by address.
  delegates_.insert(new FocusNotifyDelegate);
  delegates_.insert(new UzfDownloadRelay);
}

void ProcessApp::OnContextInitialized() {
  CefCookieManager::GetGlobalManager()->SetSupportedSchemes(cookieableSchemes_);
}

void ProcessApp::OnRenderThreadCreated(CefRefPtr<CefListValue> extraInfo) {
  for (const auto& delegate : delegates_) delegate->OnRenderThreadCreated(*this, extraInfo);
}

void ProcessApp::OnWebKitInitialized() {
  // The handler is given this app so that the native bodies can reach the callback map and
  // sendMessage through NativeCall::app. The extension is registered before the delegates hear of
  // WebKit's start.
  CefRegisterExtension(u"v8/app", ExtensionSource(), new NativeApiHandler(this));
  for (const auto& delegate : delegates_) delegate->OnWebKitInitialized(*this);
}

void ProcessApp::OnBrowserCreated(CefRefPtr<CefBrowser> browser) {
  for (const auto& delegate : delegates_) delegate->OnBrowserCreated(*this, browser);
}

void ProcessApp::OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) {
  for (const auto& delegate : delegates_) delegate->OnBrowserDestroyed(*this, browser);
}

bool ProcessApp::OnBeforeNavigation(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                    CefRefPtr<CefRequest> request, CefNavigationType navigationType,
                                    bool isRedirect) {
  // The loop stops at the first delegate that cancels. Several delegates may match the same
  // navigation, and stopping early keeps a link from being acted on twice.
  for (const auto& delegate : delegates_) {
    if (delegate->OnBeforeNavigation(*this, browser, frame, request, navigationType, isRedirect)) {
      return true;
    }
  }
  return false;
}

void ProcessApp::OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                  CefRefPtr<CefV8Context> context) {
  for (const auto& delegate : delegates_)
    delegate->OnContextCreated(*this, browser, frame, context);
}

void ProcessApp::OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefV8Context> context) {
  for (const auto& delegate : delegates_) {
    delegate->OnContextReleased(*this, browser, frame, context);
  }
  // No callback of the released page may be called any more.
  for (auto it = callbacks_.begin(); it != callbacks_.end();) {
    it = it->second.first->IsSame(context) ? callbacks_.erase(it) : std::next(it);
  }
  engine_.RemoveAllUzfDownloadCallback(context);
}

void ProcessApp::OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                      CefRefPtr<CefDOMNode> node) {
  for (const auto& delegate : delegates_) {
    delegate->OnFocusedNodeChanged(*this, browser, frame, node);
  }
}

bool ProcessApp::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                          CefRefPtr<CefProcessMessage> message) {
  for (const auto& delegate : delegates_) {
    // The delegates have priority over page callbacks. For example, the exact name
    // "JsExt.UzfDownload" is taken here and never reaches the map.
    if (delegate->OnProcessMessageReceived(*this, browser, sourceProcess, message)) return true;
  }
  return replyToCallback(browser, message);
}

std::string ProcessApp::setMessageCallback(const std::string& nameUtf8, int browserId,
                                           CefRefPtr<CefV8Context> context,
                                           CefRefPtr<CefV8Value> function) {
  assert(CurrentlyOn(TID_RENDERER));
  assert(context && function);
  // For example, "JsExt.SyncTaskList" becomes "JsExt.SyncTaskList#" followed by a 36-character
  // UUID. Two registrations of the same group therefore never share an entry, and each hears only
  // replies sent under its own name.
  std::string uniqueName = nameUtf8 + "#" + platform::NewUuidText();
  callbacks_[CallbackKey(uniqueName, browserId)] = Callback(context, function);
  return uniqueName;
}

bool ProcessApp::removeMessageCallback(const std::string& nameUtf8, int browserId) {
  assert(CurrentlyOn(TID_RENDERER));
  // Only an exact name and browser pair is removed. Passing the plain group name removes nothing
  // and answers false.
  return callbacks_.erase(CallbackKey(nameUtf8, browserId)) > 0;
}

void ProcessApp::sendMessage(CefRefPtr<CefV8Context> context, const std::u16string& name,
                             CefRefPtr<CefV8Value> arguments) {
  assert(CurrentlyOn(TID_RENDERER));
  // With no context, no browser behind it, or an empty name, nothing is sent.
  CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
  if (!browser || name.empty()) return;
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  // Any value that is not an array, including an empty array, sends the message with an empty
  // argument list.
  if (arguments && arguments->IsArray()) {
    CefRefPtr<CefListValue> list = message->GetArgumentList();
    // The matcher accepts both the plain group name and its "#" forms, such as
    // "JsExt.SaveAudio#<uuid>", but not a longer name such as "JsExt.SaveAudioX".
    if (sql::kMsgSaveAudio.matches(platform::WideToMultiByte(platform::CodePage::kUtf8, name))) {
      // The recording's data is parked in the engine; the message carries only the UUID the
      // browser side takes it back by, and nothing else of the array.
      CefRefPtr<CefV8Value> payload = arguments->GetValue(0);
      // If element 0 is not a string, empty text is parked instead.
      const std::u16string text = payload->IsString() ? payload->GetStringValue() : u"";
      // The UUID is ASCII, so its bytes are its characters.
      const std::string uuid = engine_.parkMessagePayload(text);
      list->SetString(0, std::u16string(uuid.begin(), uuid.end()));
    } else {
      // Every other array is copied element by element, keeping ints, doubles, strings, bools and
      // nulls apart and turning nested arrays into nested lists.
      core::V8ArrayToList(arguments, list);
    }
  }
  browser->SendProcessMessage(PID_BROWSER, message);
}

bool ProcessApp::replyToCallback(CefRefPtr<CefBrowser> browser,
                                 CefRefPtr<CefProcessMessage> message) {
  assert(CurrentlyOn(TID_RENDERER));
  // An empty map, or a missing browser or message, answers false before any lookup.
  if (callbacks_.empty() || !browser || !message) return false;
  const std::u16string name = message->GetName();
  // The reply's name is turned into UTF-8 because the keys were built from nameUtf8.
  auto entry = callbacks_.find(CallbackKey(
      platform::WideToMultiByte(platform::CodePage::kUtf8, name), browser->GetIdentifier()));
  if (entry == callbacks_.end()) return false;
  // Copies: the callback may remove its own entry while it runs.
  const CefRefPtr<CefV8Context> context = entry->second.first;
  const CefRefPtr<CefV8Value> function = entry->second.second;
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  // The function's page context is entered before the array is created and the function is called,
  // and exited right after. The values must belong to the page that will read them.
  context->Enter();
  CefRefPtr<CefV8Value> replyArguments = CefV8Value::CreateArray(static_cast<int>(list->GetSize()));
  core::ListToV8Array(list, replyArguments);
  // The function is called with no this object, and with the reply's name and its arguments as an
  // array.
  CefRefPtr<CefV8Value> answer =
      function->ExecuteFunction(nullptr, {CefV8Value::CreateString(name), replyArguments});
  context->Exit();
  // A throw gives no usable answer. Only a real boolean true counts as handled; false, 1 or
  // undefined do not. The entry stays in the map in every case.
  return answer && answer->IsBool() && answer->GetBoolValue();
}

}  // namespace bridge
