#pragma once
// Browsers, frames and the client interface of the browser engine stand-in, as far as
// process messages and script contexts need them. A browser belongs to the engine; the
// client is the program's object that the browser side reports to, on UI.

#include "platform/cef_process_message.h"
#include "platform/cef_ref.h"

class CefBrowser;

// The program's per-browser handler object on the browser side.
class CefClient : public virtual CefBaseRefCounted {
 public:
  // A message that the renderer side sent through browser, called on UI. Answers true when
  // the message was handled; the engine drops it either way.
  virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                        CefRefPtr<CefProcessMessage> message);
};

// A frame of a browser's page; script contexts belong to one.
class CefFrame : public virtual CefBaseRefCounted {
 protected:
  CefFrame() = default;
};

namespace platform::detail {
CefRefPtr<CefBrowser> NewBrowser(CefRefPtr<CefClient> client);
}

class CefBrowser : public virtual CefBaseRefCounted {
 public:
  // The browser's identifier: unique within one engine run, counted from 1.
  int GetIdentifier() const { return id_; }

  // Sends a copy of message to the other side: PID_BROWSER delivers it to this browser's
  // client on UI, PID_RENDERER to the application's render-process handler on RENDERER.
  // Messages from one sending thread arrive in the order they were sent. Answers false when
  // the message is null, the target is unknown or the engine is not running.
  // Any thread may call this.
  bool SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message);

 private:
  friend CefRefPtr<CefBrowser> platform::detail::NewBrowser(CefRefPtr<CefClient> client);
  CefBrowser(int id, CefRefPtr<CefClient> client) : id_(id), client_(std::move(client)) {}

  const int id_;
  const CefRefPtr<CefClient> client_;
};
