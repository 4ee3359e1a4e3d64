/*
 * Answers the page's get-zoom and set-zoom requests with a success flag and the zoom level. Each
 * request first moves to the UI thread as a posted copy that holds only the arguments already
 * checked. ModifyZoom makes the same adjustment for native callers: it posts itself to the UI
 * thread and returns 0.0 when called from elsewhere.
 */
#include "shell/zoom_level_handler.h"

namespace shell {
namespace {

void Answer(const CefRefPtr<CefBrowser>& browser, const CefRefPtr<CefProcessMessage>& request,
            bool ok, double level) {
  CefRefPtr<CefProcessMessage> answer = handlers::CreateAnswer(request);
  answer->GetArgumentList()->SetBool(0, ok);
  answer->GetArgumentList()->SetDouble(1, level);
  handlers::SendAnswer(browser, answer);
}

}  // namespace

void ZoomLevelHandler::onGetZoomLevel(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                      CefProcessId sourceProcess,
                                      CefRefPtr<CefProcessMessage> message) {
  bool ok = false;
  double level = 0.0;
  // Only an empty argument list is served; any other gets false with level 0.0.
  if (message->GetArgumentList()->GetSize() == 0) {
    // The copy carries the name and no arguments, so the posted call passes the same check on the
    // UI thread.
    if (handlers::PostUnlessOn(TID_UI, this, &ZoomLevelHandler::onGetZoomLevel, client, browser,
                               sourceProcess, CefProcessMessage::Create(message->GetName()))) {
      return;
    }
    // Without a browser the request goes unanswered.
    if (!browser) return;
    ok = true;
    level = browser->GetHost()->GetZoomLevel();
  }
  Answer(browser, message, ok, level);
}

void ZoomLevelHandler::onSetZoomLevel(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                                      CefProcessId sourceProcess,
                                      CefRefPtr<CefProcessMessage> message) {
  bool ok = false;
  double level = 0.0;
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  // Exactly one integer: the number of zoom steps, which may be negative.
  if (arguments->GetSize() == 1 && arguments->GetType(0) == VTYPE_INT) {
    const int steps = arguments->GetInt(0);
    // The copy holds only the checked integer, so the posted call passes the same test on the UI
    // thread.
    CefRefPtr<CefProcessMessage> forward = CefProcessMessage::Create(message->GetName());
    forward->GetArgumentList()->SetInt(0, steps);
    if (handlers::PostUnlessOn(TID_UI, this, &ZoomLevelHandler::onSetZoomLevel, client, browser,
                               sourceProcess, forward)) {
      return;
    }
    if (!browser) return;
    ok = true;
    CefRefPtr<CefBrowserHost> host = browser->GetHost();
    // Relative to the current level: at level 1.0 with steps -2 the new level is 1.0 - 2 *
    // kZoomStep.
    level = host->GetZoomLevel() + steps * kZoomStep;
    host->SetZoomLevel(level);
  }
  Answer(browser, message, ok, level);
}

void RegisterZoomLevelHandler(handlers::ProcessMessageDelegateSet& set) {
  handlers::RegisterDelegate<ZoomLevelHandler>(set);
}

double ModifyZoom(CefRefPtr<CefBrowser> browser, int steps) {
  if (!CurrentlyOn(TID_UI)) {
    PostTask(TID_UI, [browser, steps] { ModifyZoom(browser, steps); });
    return 0.0;
  }
  if (!browser) return 0.0;
  CefRefPtr<CefBrowserHost> host = browser->GetHost();
  // Zero steps resets the level to 0.0 rather than keeping it.
  const double level = steps == 0 ? 0.0 : host->GetZoomLevel() + steps * kZoomStep;
  host->SetZoomLevel(level);
  return level;
}

}  // namespace shell
