/*
 * Implements three renderer-side hooks. A navigation check hands one page to the system's opener
 * and cancels the in-app navigation. A focus watcher tells the browser process only when the focus
 * moves between an editable and a non-editable element. A relay forwards replies of the expected
 * shape to the engine.
 */
#include "bridge/renderer_delegate.h"

#include "bridge/process_app.h"
#include "core/running_engine.h"
#include "db/text_constants.h"
#include "platform/cef_request.h"
#include "platform/system_opener.h"

namespace bridge {

bool RendererDelegate::OnBeforeNavigation(ProcessApp& /*app*/, CefRefPtr<CefBrowser> /*browser*/,
                                          CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                                          CefNavigationType /*navigationType*/,
                                          bool /*isRedirect*/) {
  // Without a frame or a request there is nothing to inspect, so the navigation goes ahead
  // unchanged.
  if (!frame || !request) return false;
  const std::u16string url = request->GetURL();
  CefURLParts parts;
  // An address that fails to parse also goes ahead; only an exact match of the path is diverted.
  if (!CefParseURL(url, parts) || parts.path != kForgottenPasswordPath) return false;
  // Only web addresses reach the system's opener, never as a command line.
  platform::OpenWithSystem(url);
  return true;
}

void FocusNotifyDelegate::OnFocusedNodeChanged(ProcessApp& /*app*/, CefRefPtr<CefBrowser> browser,
                                               CefRefPtr<CefFrame> /*frame*/,
                                               CefRefPtr<CefDOMNode> node) {
  // A null node, meaning focus left every element, counts as not editable.
  const bool editable = node && node->IsEditable();
  if (editable == lastEditable_) return;
  lastEditable_ = editable;
  // The new state is stored even when there is no browser to tell, so the next change is measured
  // from it.
  if (!browser) return;
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kFocusedNodeChangedMessage);
  message->GetArgumentList()->SetBool(0, editable);
  browser->SendProcessMessage(PID_BROWSER, message);
}

bool UzfDownloadRelay::OnProcessMessageReceived(ProcessApp& app, CefRefPtr<CefBrowser> /*browser*/,
                                                CefProcessId /*sourceProcess*/,
                                                CefRefPtr<CefProcessMessage> message) {
  if (!message) return false;
  const std::u16string name = message->GetName();
  const std::string_view group = sql::kMsgUzfDownload.name;
  // Any other name is left for the other delegates by returning false.
  if (name != std::u16string(group.begin(), group.end())) return false;
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  // Only the shape (int, int, string) is checked here, and the whole message is passed on so the
  // engine reads the status itself.
  if (arguments && arguments->GetSize() == 3 && arguments->GetType(0) == VTYPE_INT &&
      arguments->GetType(1) == VTYPE_INT && arguments->GetType(2) == VTYPE_STRING) {
    app.engine().dispatchUzfDownload(arguments->GetInt(0), arguments->GetInt(1), message);
  }
  return true;
}

}  // namespace bridge
