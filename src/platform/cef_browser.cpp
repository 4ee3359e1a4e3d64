#include "platform/cef_browser.h"

#include <atomic>
#include <utility>

#include "platform/cef_app.h"
#include "platform/cef_internal.h"
#include "platform/cef_thread.h"

namespace {

std::atomic<int> lastBrowserId{0};

}  // namespace

bool CefClient::OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefProcessId,
                                         CefRefPtr<CefProcessMessage>) {
  return false;
}

namespace platform::detail {

CefRefPtr<CefBrowser> NewBrowser(CefRefPtr<CefClient> client) {
  return CefRefPtr<CefBrowser>(new CefBrowser(++lastBrowserId, std::move(client)));
}

void ResetBrowserIds() { lastBrowserId = 0; }

}  // namespace platform::detail

bool CefBrowser::SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) {
  if (!message) return false;
  CefRefPtr<CefBrowser> self(this);
  CefRefPtr<CefProcessMessage> copy = message->Copy();
  switch (target) {
    case PID_BROWSER:
      return PostTask(TID_UI, [self, copy] {
        if (self->client_) self->client_->OnProcessMessageReceived(self, PID_RENDERER, copy);
      });
    case PID_RENDERER:
      return PostTask(TID_RENDERER, [self, copy] {
        platform::detail::RecordRendererMessage(self->id_, copy);
        CefRefPtr<CefApp> app = platform::detail::CurrentApp();
        CefRefPtr<CefRenderProcessHandler> handler = app ? app->GetRenderProcessHandler() : nullptr;
        if (handler) handler->OnProcessMessageReceived(self, PID_BROWSER, copy);
      });
  }
  return false;
}
