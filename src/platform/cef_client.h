#pragma once
// The program's per-browser client and the handler interfaces it hands out. The engine asks
// the client for a handler each time it has an event, on the thread the event comes on.
// Every operation has a default that does what the engine would do without a handler.

#include <cstdint>
#include <string>

#include "platform/cef_browser.h"
#include "platform/cef_events.h"
#include "platform/cef_process_message.h"
#include "platform/cef_ref.h"
#include "platform/cef_request.h"
#include "platform/cef_resource_handler.h"

class CefContextMenuHandler : public virtual CefBaseRefCounted {
 public:
  // UI, before the menu shows: the program may change model (cleared: no menu).
  virtual void OnBeforeContextMenu(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                                   CefRefPtr<CefContextMenuParams> /*params*/,
                                   CefRefPtr<CefMenuModel> /*model*/) {}
  // UI, when the user picked commandId. Answers true when the program carried it out.
  virtual bool OnContextMenuCommand(CefRefPtr<CefBrowser> /*browser*/,
                                    CefRefPtr<CefFrame> /*frame*/,
                                    CefRefPtr<CefContextMenuParams> /*params*/, int /*commandId*/,
                                    uint32_t /*eventFlags*/) {
    return false;
  }
};

class CefDisplayHandler : public virtual CefBaseRefCounted {
 public:
  // UI, for each console message of a page. Answers true to stop the engine's own logging.
  virtual bool OnConsoleMessage(CefRefPtr<CefBrowser> /*browser*/,
                                const std::u16string& /*message*/, const std::u16string& /*source*/,
                                int /*line*/) {
    return false;
  }
};

class CefDownloadHandler : public virtual CefBaseRefCounted {
 public:
  // UI, when a download starts; the download goes on only when callback is continued.
  virtual void OnBeforeDownload(CefRefPtr<CefBrowser> /*browser*/,
                                CefRefPtr<CefDownloadItem> /*downloadItem*/,
                                const std::u16string& /*suggestedName*/,
                                CefRefPtr<CefBeforeDownloadCallback> /*callback*/) {}
  // UI, on progress, completion, cancellation or failure.
  virtual void OnDownloadUpdated(CefRefPtr<CefBrowser> /*browser*/,
                                 CefRefPtr<CefDownloadItem> /*downloadItem*/,
                                 CefRefPtr<CefDownloadItemCallback> /*callback*/) {}
};

class CefDragHandler : public virtual CefBaseRefCounted {
 public:
  // UI, when something is dragged onto the browser. Answers true to refuse it.
  virtual bool OnDragEnter(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefDragData> /*dragData*/,
                           uint32_t /*allowedOperations*/) {
    return false;
  }
};

class CefGeolocationHandler : public virtual CefBaseRefCounted {
 public:
  // A page asks for the position; without an answer through callback it is refused.
  virtual void OnRequestGeolocationPermission(CefRefPtr<CefBrowser> /*browser*/,
                                              const std::u16string& /*requestingUrl*/,
                                              int /*requestId*/,
                                              CefRefPtr<CefGeolocationCallback> /*callback*/) {}
};

class CefJSDialogHandler : public virtual CefBaseRefCounted {
 public:
  // UI, for alert, confirm and prompt. Answers true when the program shows the dialog and
  // answers through callback; false with suppressMessage set makes the engine answer at once
  // as if cancelled (a prompt gets no text); false without it shows the engine's own dialog.
  virtual bool OnJSDialog(CefRefPtr<CefBrowser> /*browser*/, const std::u16string& /*originUrl*/,
                          const std::u16string& /*acceptLang*/, CefJSDialogType /*dialogType*/,
                          const std::u16string& /*messageText*/,
                          const std::u16string& /*defaultPromptText*/,
                          CefRefPtr<CefJSDialogCallback> /*callback*/, bool& /*suppressMessage*/) {
    return false;
  }
};

class CefKeyboardHandler : public virtual CefBaseRefCounted {
 public:
  // UI, before the page sees a key event. Answers true to consume it; may set
  // isKeyboardShortcut.
  virtual bool OnPreKeyEvent(CefRefPtr<CefBrowser> /*browser*/, const CefKeyEvent& /*event*/,
                             CefEventHandle /*osEvent*/, bool* /*isKeyboardShortcut*/) {
    return false;
  }
};

class CefLifeSpanHandler : public virtual CefBaseRefCounted {
 public:
  // IO (no thread is promised), when a page asks for a popup at targetUrl. Answers true to
  // cancel it; otherwise the engine creates a popup browser with the same client.
  virtual bool OnBeforePopup(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                             const std::u16string& /*targetUrl*/,
                             const std::u16string& /*targetFrameName*/) {
    return false;
  }
  // UI, once the browser exists, before its first navigation.
  virtual void OnAfterCreated(CefRefPtr<CefBrowser> /*browser*/) {}
  // UI, when the browser is asked to close. Answers true when the client closes the window
  // itself; false lets the engine go on (see CefBrowserHost::CloseBrowser).
  virtual bool DoClose(CefRefPtr<CefBrowser> /*browser*/) { return false; }
  // UI, last: the browser has closed.
  virtual void OnBeforeClose(CefRefPtr<CefBrowser> /*browser*/) {}
};

class CefLoadHandler : public virtual CefBaseRefCounted {
 public:
  // UI, when a frame starts showing a new page.
  virtual void OnLoadStart(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/) {}
  // UI, when it has finished.
  virtual void OnLoadEnd(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                         int /*httpStatusCode*/) {}
  // UI, when a frame's navigation failed; errorCode is negative.
  virtual void OnLoadError(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                           CefErrorCode /*errorCode*/, const std::u16string& /*errorText*/,
                           const std::u16string& /*failedUrl*/) {}
  // UI, when the renderer has ended.
  virtual void OnRenderProcessTerminated(CefRefPtr<CefBrowser> /*browser*/,
                                         CefTerminationStatus /*status*/) {}
};

class CefRequestHandler : public virtual CefBaseRefCounted {
 public:
  // IO, for every request of a page (navigations and the resources pages load). Answers the
  // handler that answers the request, or null to let the engine load it from the network.
  virtual CefRefPtr<CefResourceHandler> GetResourceHandler(CefRefPtr<CefBrowser> /*browser*/,
                                                           CefRefPtr<CefFrame> /*frame*/,
                                                           CefRefPtr<CefRequest> /*request*/) {
    return nullptr;
  }
  // IO, when a page asks for newSize bytes of storage. Answers true when the request is
  // decided through callback; false refuses it.
  virtual bool OnQuotaRequest(CefRefPtr<CefBrowser> /*browser*/,
                              const std::u16string& /*originUrl*/, int64_t /*newSize*/,
                              CefRefPtr<CefQuotaCallback> /*callback*/) {
    return false;
  }
};

// The program's per-browser handler object on the browser side.
class CefClient : public virtual CefBaseRefCounted {
 public:
  virtual CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() { return nullptr; }
  virtual CefRefPtr<CefDisplayHandler> GetDisplayHandler() { return nullptr; }
  virtual CefRefPtr<CefDownloadHandler> GetDownloadHandler() { return nullptr; }
  virtual CefRefPtr<CefDragHandler> GetDragHandler() { return nullptr; }
  virtual CefRefPtr<CefGeolocationHandler> GetGeolocationHandler() { return nullptr; }
  virtual CefRefPtr<CefJSDialogHandler> GetJSDialogHandler() { return nullptr; }
  virtual CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() { return nullptr; }
  virtual CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() { return nullptr; }
  virtual CefRefPtr<CefLoadHandler> GetLoadHandler() { return nullptr; }
  virtual CefRefPtr<CefRequestHandler> GetRequestHandler() { return nullptr; }

  // A message that the renderer side sent through browser, called on UI. Answers true when
  // the message was handled; the engine drops it either way.
  virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> /*browser*/,
                                        CefProcessId /*sourceProcess*/,
                                        CefRefPtr<CefProcessMessage> /*message*/) {
    return false;
  }
};
