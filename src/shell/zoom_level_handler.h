#pragma once
// The page's zoom controls: "JsExt.GetZoomLevel" and "JsExt.SetZoomLevel" (every name beginning
// with either), answered [ok, zoom level] under the request's name, and ModifyZoom, the zoom
// step of the keyboard. The work runs on the UI thread; a call from another thread is carried
// over to it.

#include "db/text_constants.h"
#include "handlers/process_message_delegate.h"
#include "platform/cef_browser.h"

namespace shell {

// The zoom level changes by this much per step; 0 is the normal size.
inline constexpr double kZoomStep = 0.5;

class ZoomLevelHandler : public handlers::RoutedDelegate<ZoomLevelHandler> {
 public:
  // Without arguments: answers [true, the browser's zoom level]. With any argument:
  // [false, 0.0]. Without a browser nothing is answered.
  void onGetZoomLevel(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                      CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);
  // With exactly one integer argument n: moves the browser's zoom level by n steps and answers
  // [true, the new level]. With other arguments: [false, 0.0] and no change. Without a browser
  // nothing is answered.
  void onSetZoomLevel(CefRefPtr<CefClient> client, CefRefPtr<CefBrowser> browser,
                      CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message);

  // Takes the names beginning with "JsExt.GetZoomLevel", then those beginning with
  // "JsExt.SetZoomLevel".
  static constexpr handlers::MessageRoute<ZoomLevelHandler> kRoutes[] = {
      {handlers::PlainPrefix(sql::kMsgGetZoomLevel), &ZoomLevelHandler::onGetZoomLevel},
      {handlers::PlainPrefix(sql::kMsgSetZoomLevel), &ZoomLevelHandler::onSetZoomLevel},
  };
};

void RegisterZoomLevelHandler(handlers::ProcessMessageDelegateSet& set);

// Moves browser's zoom level by steps and answers the new level; steps 0 goes back to the
// normal size. Answers 0 without a browser, and 0 when called off the UI thread: the change
// is then made on UI later.
double ModifyZoom(CefRefPtr<CefBrowser> browser, int steps);

}  // namespace shell
