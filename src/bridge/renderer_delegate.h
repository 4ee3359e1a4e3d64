#pragma once
// The renderer-side delegates of ProcessApp: the base RendererDelegate, which hears every
// renderer event and sends the service's forgotten-password page to the system's browser, and
// the two delegates the program makes: FocusNotifyDelegate (tells the browser side whether the
// focused element takes text) and UzfDownloadRelay (hands the unit-download replies to the
// engine's relay). Renderer thread only.

#include "platform/cef_app.h"

namespace bridge {

class ProcessApp;

// The path of the service's forgotten-password page, which opens outside the application.
inline constexpr char16_t kForgottenPasswordPath[] = u"/vexmo/userlogin/forgotpsw.do";
// Sent to the browser side when the focused element's editability changes: one bool.
inline constexpr char16_t kFocusedNodeChangedMessage[] = u"ClientRenderer.FocusedNodeChanged";

class RendererDelegate : public virtual CefBaseRefCounted {
 public:
  virtual void OnRenderThreadCreated(ProcessApp& /*app*/, CefRefPtr<CefListValue> /*extraInfo*/) {}
  virtual void OnWebKitInitialized(ProcessApp& /*app*/) {}
  virtual void OnBrowserCreated(ProcessApp& /*app*/, CefRefPtr<CefBrowser> /*browser*/) {}
  virtual void OnBrowserDestroyed(ProcessApp& /*app*/, CefRefPtr<CefBrowser> /*browser*/) {}
  // An address whose path is exactly the forgotten-password path (letter case counts) is
  // opened whole, query included, with the system's browser, and the navigation is cancelled
  // (true). Every other navigation goes on (false).
  virtual bool OnBeforeNavigation(ProcessApp& app, CefRefPtr<CefBrowser> browser,
                                  CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                                  CefNavigationType navigationType, bool isRedirect);
  virtual void OnContextCreated(ProcessApp& /*app*/, CefRefPtr<CefBrowser> /*browser*/,
                                CefRefPtr<CefFrame> /*frame*/,
                                CefRefPtr<CefV8Context> /*context*/) {}
  virtual void OnContextReleased(ProcessApp& /*app*/, CefRefPtr<CefBrowser> /*browser*/,
                                 CefRefPtr<CefFrame> /*frame*/,
                                 CefRefPtr<CefV8Context> /*context*/) {}
  virtual void OnFocusedNodeChanged(ProcessApp& /*app*/, CefRefPtr<CefBrowser> /*browser*/,
                                    CefRefPtr<CefFrame> /*frame*/, CefRefPtr<CefDOMNode> /*node*/) {
  }
  // True when the delegate took the message.
  virtual bool OnProcessMessageReceived(ProcessApp& /*app*/, CefRefPtr<CefBrowser> /*browser*/,
                                        CefProcessId /*sourceProcess*/,
                                        CefRefPtr<CefProcessMessage> /*message*/) {
    return false;
  }
};

// Sends kFocusedNodeChangedMessage whenever the focus moves between an element that takes
// text and one that does not (or none); a move between two of the same kind sends nothing.
class FocusNotifyDelegate : public RendererDelegate {
 public:
  void OnFocusedNodeChanged(ProcessApp& app, CefRefPtr<CefBrowser> browser,
                            CefRefPtr<CefFrame> frame, CefRefPtr<CefDOMNode> node) override;

 private:
  bool lastEditable_ = false;
};

// Takes every message named exactly "JsExt.UzfDownload": one of (unit type, unit id, status
// text) goes to the engine's unit-download relay; an ill-formed one is consumed without effect.
class UzfDownloadRelay : public RendererDelegate {
 public:
  bool OnProcessMessageReceived(ProcessApp& app, CefRefPtr<CefBrowser> browser,
                                CefProcessId sourceProcess,
                                CefRefPtr<CefProcessMessage> message) override;
};

}  // namespace bridge
