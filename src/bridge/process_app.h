#pragma once
// ProcessApp: the one application object the program hands to the browser engine. On the
// browser side (UI) it allows cookies for "http" and "https"; on the renderer side it registers
// the extension "v8/app" with the page object's native functions, keeps the pages' message
// callbacks and tells its render delegates about every renderer event. Its renderer-side state
// is touched only on the renderer thread; the engine must outlive it.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bridge/renderer_delegate.h"
#include "platform/cef_app.h"

namespace core {
class RunningEngine;
}  // namespace core

namespace bridge {

class ProcessApp : public CefApp, public CefBrowserProcessHandler, public CefRenderProcessHandler {
 public:
  // Key of a page callback: the unique message name (UTF-8) and the page's browser id.
  using CallbackKey = std::pair<std::string, int>;
  using Callback = std::pair<CefRefPtr<CefV8Context>, CefRefPtr<CefV8Value>>;

  explicit ProcessApp(core::RunningEngine& engine);

  // Makes the render delegates: one FocusNotifyDelegate and one UzfDownloadRelay.
  void createRenderDelegates();

  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }

  // UI: the global cookie manager keeps cookies for the cookieable schemes.
  void OnContextInitialized() override;

  // RENDERER. Each event goes to every render delegate in set order, the application first.
  void OnRenderThreadCreated(CefRefPtr<CefListValue> extraInfo) override;
  // Registers the extension "v8/app", then tells the delegates.
  void OnWebKitInitialized() override;
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) override;
  // True (cancel) as soon as one delegate answers true; the rest are not asked.
  bool OnBeforeNavigation(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                          CefRefPtr<CefRequest> request, CefNavigationType navigationType,
                          bool isRedirect) override;
  void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override;
  // Tells the delegates, then drops every page callback and unit-download callback of the
  // released context.
  void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override;
  void OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefDOMNode> node) override;
  // The delegates first, in set order, until one takes the message; then the page callbacks.
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                CefRefPtr<CefProcessMessage> message) override;

  // RENDERER: the page callbacks of the "JsExt." messages. setMessageCallback keeps function,
  // called in context (not null), under a unique name (UTF-8: nameUtf8, "#" and a new UUID)
  // for the page's browser, and answers that name: the page sends under it and every reply
  // under it reaches function until the entry is removed. removeMessageCallback answers true
  // when it removed the entry of exactly that name and browser. sendMessage sends name (not
  // empty) to the browser side through context's browser, with the elements of arguments when
  // it is an array (V8ArrayToList) and none otherwise; a name of the "JsExt.SaveAudio" group
  // carries only the UUID under which element 0's text is parked in the engine.
  std::string setMessageCallback(const std::string& nameUtf8, int browserId,
                                 CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> function);
  bool removeMessageCallback(const std::string& nameUtf8, int browserId);
  void sendMessage(CefRefPtr<CefV8Context> context, const std::u16string& name,
                   CefRefPtr<CefV8Value> arguments);

  core::RunningEngine& engine() const { return engine_; }
  // The schemes cookies are kept for.
  const std::vector<std::u16string>& cookieableSchemes() const { return cookieableSchemes_; }

 private:
  // The reply stage: calls the page callback the reply's name and browser select with (name,
  // the reply's arguments as an array) in its context. Answers true when the callback returned
  // true; false when there is no such callback, or it returned anything else or threw.
  bool replyToCallback(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message);

  core::RunningEngine& engine_;
  std::map<CallbackKey, Callback> callbacks_;  // renderer thread only
  // Ordered by address: no delegate may rely on being asked before another.
  std::set<CefRefPtr<RendererDelegate>> delegates_;
  std::vector<std::u16string> cookieableSchemes_;
};

}  // namespace bridge
