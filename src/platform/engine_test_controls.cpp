#include "platform/engine_test_controls.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <utility>

#include "platform/cef_internal.h"

namespace {

struct Recorders {
  std::mutex mutex;
  std::vector<platform::RendererMessageRecorder*> list;  // guarded by mutex
};

Recorders& recorders() {
  static Recorders* r = new Recorders;
  return *r;
}

}  // namespace

namespace platform {

namespace detail {

void RecordRendererMessage(int browserId, const CefRefPtr<CefProcessMessage>& message) {
  std::lock_guard<std::mutex> lock(recorders().mutex);
  for (RendererMessageRecorder* recorder : recorders().list) recorder->add(browserId, message);
}

}  // namespace detail

bool RunOnThreadAndWait(CefThreadId thread, const std::function<void()>& fn) {
  if (CurrentlyOn(thread)) {
    fn();
    return true;
  }
  // A dropped task destroys the packaged task, which breaks the promise and ends the wait.
  auto task = std::make_shared<std::packaged_task<void()>>(fn);
  std::future<void> done = task->get_future();
  if (!PostTask(thread, [task] { (*task)(); })) return false;
  task.reset();
  try {
    done.get();
  } catch (const std::future_error&) {
    return false;
  }
  return true;
}

RendererMessageRecorder::RendererMessageRecorder() {
  std::lock_guard<std::mutex> lock(recorders().mutex);
  recorders().list.push_back(this);
}

RendererMessageRecorder::~RendererMessageRecorder() {
  std::lock_guard<std::mutex> lock(recorders().mutex);
  auto& list = recorders().list;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void RendererMessageRecorder::add(int browserId, const CefRefPtr<CefProcessMessage>& message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back({browserId, message->GetName(), message->GetArgumentList()->Copy()});
  }
  arrived_.notify_all();
}

size_t RendererMessageRecorder::countNamed(const std::u16string& name) const {
  return std::count_if(messages_.begin(), messages_.end(),
                       [&name](const Message& m) { return m.name == name; });
}

bool RendererMessageRecorder::waitFor(const std::u16string& name, size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  return arrived_.wait_for(lock, std::chrono::seconds(30),
                           [&] { return countNamed(name) >= count; });
}

std::vector<RendererMessageRecorder::Message> RendererMessageRecorder::messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

}  // namespace platform

// ---- Events ----

namespace {

class MenuParams : public CefContextMenuParams {
 public:
  explicit MenuParams(uint32_t flags) : flags_(flags) {}
  uint32_t GetTypeFlags() override { return flags_; }

 private:
  const uint32_t flags_;
};

class DownloadItem : public CefDownloadItem {
 public:
  explicit DownloadItem(platform::DownloadState state) : state_(std::move(state)) {}
  bool IsInProgress() override { return state_.inProgress; }
  bool IsComplete() override { return state_.complete; }
  bool IsCanceled() override { return state_.canceled; }
  std::u16string GetFullPath() override { return state_.fullPath; }

 private:
  const platform::DownloadState state_;
};

// Callbacks that remember how the program answered. Used on the event's thread, read after
// the handler returned.
class BeforeDownloadCallback : public CefBeforeDownloadCallback {
 public:
  void Continue(const std::u16string& downloadPath, bool showDialog) override {
    answer = {true, downloadPath, showDialog};
  }
  platform::DownloadStartAnswer answer;
};

class DownloadItemCallback : public CefDownloadItemCallback {
 public:
  void Cancel() override { cancelled = true; }
  bool cancelled = false;
};

class DialogCallback : public CefJSDialogCallback {
 public:
  void Continue(bool success, const std::u16string& userInput) override {
    answer.continued = true;
    answer.success = success;
    answer.userInput = userInput;
  }
  platform::DialogAnswer answer;
};

class GeolocationCallback : public CefGeolocationCallback {
 public:
  void Continue(bool allow) override { allowed = allow; }
  std::optional<bool> allowed;
};

class QuotaCallback : public CefQuotaCallback {
 public:
  void Continue(bool allow) override { allowed = allow; }
  void Cancel() override { cancelled = true; }
  std::optional<bool> allowed;
  bool cancelled = false;
};

class DomNode : public CefDOMNode {
 public:
  explicit DomNode(bool editable) : editable_(editable) {}
  bool IsEditable() override { return editable_; }

 private:
  const bool editable_;
};

using platform::detail::HandlerOf;

}  // namespace

namespace platform {

void RunUntilIdle() { detail::RunUiUntilIdle(); }

void RunContextMenu(CefRefPtr<CefBrowser> browser, uint32_t typeFlags,
                    CefRefPtr<CefMenuModel> model) {
  RunOnThreadAndWait(TID_UI, [&] {
    if (auto handler = HandlerOf(browser, &CefClient::GetContextMenuHandler)) {
      handler->OnBeforeContextMenu(browser, browser->GetMainFrame(), new MenuParams(typeFlags),
                                   model);
    }
  });
}

bool RunContextMenuCommand(CefRefPtr<CefBrowser> browser, uint32_t typeFlags, int commandId) {
  bool handled = false;
  RunOnThreadAndWait(TID_UI, [&] {
    if (auto handler = HandlerOf(browser, &CefClient::GetContextMenuHandler)) {
      handled = handler->OnContextMenuCommand(browser, browser->GetMainFrame(),
                                              new MenuParams(typeFlags), commandId, EVENTFLAG_NONE);
    }
  });
  return handled;
}

bool RunKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event) {
  bool consumed = false;
  RunOnThreadAndWait(TID_UI, [&] {
    if (auto handler = HandlerOf(browser, &CefClient::GetKeyboardHandler)) {
      bool shortcut = false;
      consumed = handler->OnPreKeyEvent(browser, event, nullptr, &shortcut);
    }
  });
  return consumed;
}

bool RunConsoleMessage(CefRefPtr<CefBrowser> browser, const std::u16string& message,
                       const std::u16string& source, int line) {
  bool handled = false;
  RunOnThreadAndWait(TID_UI, [&] {
    if (auto handler = HandlerOf(browser, &CefClient::GetDisplayHandler)) {
      handled = handler->OnConsoleMessage(browser, message, source, line);
    }
  });
  return handled;
}

DownloadStartAnswer RunBeforeDownload(CefRefPtr<CefBrowser> browser,
                                      const std::u16string& suggestedName) {
  CefRefPtr<BeforeDownloadCallback> callback(new BeforeDownloadCallback);
  RunOnThreadAndWait(TID_UI, [&] {
    if (auto handler = HandlerOf(browser, &CefClient::GetDownloadHandler)) {
      DownloadState starting;
      starting.inProgress = true;
      handler->OnBeforeDownload(browser, new DownloadItem(starting), suggestedName, callback);
    }
  });
  return callback->answer;
}

bool RunDownloadUpdated(CefRefPtr<CefBrowser> browser, const DownloadState& state) {
  CefRefPtr<DownloadItemCallback> callback(new DownloadItemCallback);
  RunOnThreadAndWait(TID_UI, [&] {
    if (auto handler = HandlerOf(browser, &CefClient::GetDownloadHandler)) {
      handler->OnDownloadUpdated(browser, new DownloadItem(state), callback);
    }
  });
  return callback->cancelled;
}

DialogAnswer RunJSDialog(CefRefPtr<CefBrowser> browser, const std::u16string& originUrl,
                         CefJSDialogType type, const std::u16string& messageText,
                         const std::u16string& defaultPromptText) {
  DialogAnswer answer;
  CefRefPtr<DialogCallback> callback(new DialogCallback);
  RunOnThreadAndWait(TID_UI, [&] {
    if (auto handler = HandlerOf(browser, &CefClient::GetJSDialogHandler)) {
      answer.handled = handler->OnJSDialog(browser, originUrl, u"", type, messageText,
                                           defaultPromptText, callback, answer.suppressMessage);
    }
  });
  answer.continued = callback->answer.continued;
  answer.success = callback->answer.success;
  answer.userInput = callback->answer.userInput;
  return answer;
}

bool RunDragEnter(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> data,
                  uint32_t allowedOperations) {
  bool refused = false;
  RunOnThreadAndWait(TID_UI, [&] {
    if (auto handler = HandlerOf(browser, &CefClient::GetDragHandler)) {
      refused = handler->OnDragEnter(browser, data, allowedOperations);
    }
  });
  return refused;
}

std::optional<bool> RunGeolocationRequest(CefRefPtr<CefBrowser> browser,
                                          const std::u16string& requestingUrl, int requestId) {
  CefRefPtr<GeolocationCallback> callback(new GeolocationCallback);
  RunOnThreadAndWait(TID_UI, [&] {
    if (auto handler = HandlerOf(browser, &CefClient::GetGeolocationHandler)) {
      handler->OnRequestGeolocationPermission(browser, requestingUrl, requestId, callback);
    }
  });
  return callback->allowed;
}

QuotaAnswer RunQuotaRequest(CefRefPtr<CefBrowser> browser, const std::u16string& originUrl,
                            int64_t newSize) {
  QuotaAnswer answer;
  CefRefPtr<QuotaCallback> callback(new QuotaCallback);
  RunOnThreadAndWait(TID_IO, [&] {
    if (auto handler = HandlerOf(browser, &CefClient::GetRequestHandler)) {
      answer.handled = handler->OnQuotaRequest(browser, originUrl, newSize, callback);
    }
  });
  answer.allowed = callback->allowed;
  answer.cancelled = callback->cancelled;
  return answer;
}

void RunFocusedNodeChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           std::optional<bool> editable) {
  RunOnThreadAndWait(TID_RENDERER, [&] {
    CefRefPtr<CefApp> app = detail::CurrentApp();
    CefRefPtr<CefRenderProcessHandler> handler = app ? app->GetRenderProcessHandler() : nullptr;
    if (!handler) return;
    CefRefPtr<CefDOMNode> node = editable ? new DomNode(*editable) : nullptr;
    handler->OnFocusedNodeChanged(browser, frame, node);
  });
}

void TerminateRenderProcess(CefRefPtr<CefBrowser> browser, CefTerminationStatus status) {
  RunOnThreadAndWait(TID_UI, [&] {
    if (auto handler = HandlerOf(browser, &CefClient::GetLoadHandler)) {
      handler->OnRenderProcessTerminated(browser, status);
    }
  });
}

}  // namespace platform
