#include "bridge/process_app.h"

#include "bridge/native_api_handler.h"
#include "bridge/native_functions.h"
#include "core/running_engine.h"
#include "platform/cef_cookie_manager.h"
#include "platform/cef_v8.h"

namespace bridge {

ProcessApp::ProcessApp(core::RunningEngine& engine)
    : engine_(engine), cookieableSchemes_{u"http", u"https"} {
  createRenderDelegates();
}

void ProcessApp::createRenderDelegates() {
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
    if (delegate->OnProcessMessageReceived(*this, browser, sourceProcess, message)) return true;
  }
  return replyToCallback(browser, message);
}

// Placeholder until the pages' message callbacks land: no callback is kept, so no unique name
// is handed out.
std::string ProcessApp::setMessageCallback(const std::string& /*nameUtf8*/, int /*browserId*/,
                                           CefRefPtr<CefV8Context> /*context*/,
                                           CefRefPtr<CefV8Value> /*function*/) {
  return std::string();
}

// Placeholder until the pages' message callbacks land: there is nothing to remove.
bool ProcessApp::removeMessageCallback(const std::string& /*nameUtf8*/, int /*browserId*/) {
  return false;
}

// Placeholder until the pages' request messages land: nothing is sent.
void ProcessApp::sendMessage(CefRefPtr<CefV8Context> /*context*/, const std::u16string& /*name*/,
                             CefRefPtr<CefV8Value> /*arguments*/) {}

// Placeholder until the pages' message callbacks land: no reply reaches a page.
bool ProcessApp::replyToCallback(CefRefPtr<CefBrowser> /*browser*/,
                                 CefRefPtr<CefProcessMessage> /*message*/) {
  return false;
}

}  // namespace bridge
