/*
 * Test-side controls that play the engine's part: they fire events into the program's handlers on
 * the right engine thread, read back the answers, inspect browser and frame state, and call native
 * functions the way a page would. Most event functions post a lambda through RunOnThreadAndWait,
 * pass small callback objects that only record what the handler did, and read those objects once
 * the wait ends. Browser and frame inspection takes the browser state's mutex.
 * RendererMessageRecorder instances sit in one process-wide list that the renderer message
 * observer walks under its lock. CallNativeFunction finds its handler by scanning the registered
 * extensions' source text.
 */
#include "platform/engine_test_controls.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <future>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/cef_internal.h"
#include "platform/cef_thread_internal.h"

using platform::detail::BrowserInternals;
using platform::detail::BrowserState;
using platform::detail::FrameState;
using platform::detail::V8Internals;

namespace {

// The live recorders; each renderer message is handed to every one of them while mutex is held.
struct Recorders {
  std::mutex mutex;
  std::vector<platform::RendererMessageRecorder*> list;  // guarded by mutex
};

Recorders& recorders() {
  // Allocated once and never deleted, so the list stays valid for observer calls up to the end of
  // the process, even during static destruction.
  static Recorders* r = new Recorders;
  return *r;
}

// The engine's renderer message observer once a recorder has been made.
void RecordRendererMessage(int browserId, const CefRefPtr<CefProcessMessage>& message) {
  // The list lock is held while add runs, and the destructor takes the same lock, so a recorder
  // cannot be destroyed in the middle of add. The lock order is this list mutex first, then the
  // recorder's own mutex_.
  std::lock_guard<std::mutex> lock(recorders().mutex);
  for (platform::RendererMessageRecorder* recorder : recorders().list) {
    recorder->add(browserId, message);
  }
}

}  // namespace

namespace platform {

bool RunOnThreadAndWait(CefThreadId thread, const std::function<void()>& fn) {
  if (CurrentlyOn(thread)) {
    fn();
    return true;
  }
  // A dropped task destroys the packaged task, which breaks the promise and ends the wait.
  auto task = std::make_shared<std::packaged_task<void()>>(fn);
  std::future<void> done = task->get_future();
  if (!PostTask(thread, [task] { (*task)(); })) return false;
  // Dropping this reference leaves the queued lambda as the only owner. A discarded task then
  // destroys the packaged task unrun, and get throws broken_promise. If the reference were kept,
  // the promise would never break and get would block forever.
  task.reset();
  try {
    // get also rethrows any exception fn threw. Only future_error is caught here, so other
    // exceptions reach the caller.
    done.get();
  } catch (const std::future_error&) {
    return false;
  }
  return true;
}

RendererMessageRecorder::RendererMessageRecorder() {
  // Every construction stores the same function pointer, so making several recorders installs the
  // observer only in effect once.
  detail::rendererMessageObserver().store(&RecordRendererMessage);
  std::lock_guard<std::mutex> lock(recorders().mutex);
  recorders().list.push_back(this);
}

RendererMessageRecorder::~RendererMessageRecorder() {
  std::lock_guard<std::mutex> lock(recorders().mutex);
  auto& list = recorders().list;
  // Once this erase is done, no further add can reach this recorder, because add is only called
  // under the same list lock.
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void RendererMessageRecorder::add(int browserId, const CefRefPtr<CefProcessMessage>& message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The argument list is copied so the record keeps the values as they were when the message
    // arrived.
    messages_.push_back({browserId, message->GetName(), message->GetArgumentList()->Copy()});
  }
  // Notifying after the lock is released lets a woken waiter take mutex_ at once.
  arrived_.notify_all();
}

// Reads messages_ without locking. It is only safe while mutex_ is held, as it is inside waitFor's
// predicate.
size_t RendererMessageRecorder::countNamed(const std::u16string& name) const {
  return std::count_if(messages_.begin(), messages_.end(),
                       [&name](const Message& m) { return m.name == name; });
}

bool RendererMessageRecorder::waitFor(const std::u16string& name, size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate is checked before the first wait, so messages that already arrived count. For
  // example, waitFor(u"x", 2) with one "x" recorded waits for just one more, and answers false if
  // it has not come after 30 seconds.
  return arrived_.wait_for(lock, std::chrono::seconds(30),
                           [&] { return countNamed(name) >= count; });
}

std::vector<RendererMessageRecorder::Message> RendererMessageRecorder::messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy, so the caller can iterate it without holding the lock.
  return messages_;
}

// ---- Engine, browsers and navigation ----

CefSettings EngineSettings() { return detail::CurrentSettings(); }

CefRefPtr<CefBrowser> CreateBrowserForTesting(CefRefPtr<CefClient> client) {
  return BrowserInternals::create(std::move(client), false);
}

ResourceResponse ReadResourceHandler(CefRefPtr<CefResourceHandler> handler) {
  return detail::ReadResourceHandler(std::move(handler));
}

void ServeOnTestNetwork(const std::u16string& url, const ResourceResponse& response) {
  detail::Network& n = detail::network();
  std::lock_guard<std::mutex> lock(n.mutex);
  // The key is the exact address, and a later call replaces the earlier response for it.
  n.served[url] = response;
}

void SetUnservedAddressError(CefErrorCode code, const std::u16string& text) {
  detail::Network& n = detail::network();
  std::lock_guard<std::mutex> lock(n.mutex);
  n.unservedCode = code;
  n.unservedText = text;
}

std::optional<ResourceResponse> LoadSubresource(CefRefPtr<CefFrame> frame,
                                                CefRefPtr<CefRequest> request) {
  std::optional<ResourceResponse> answer;
  // If the IO task cannot run, answer stays nullopt, the same as when nothing answers the request.
  RunOnThreadAndWait(TID_IO,
                     [&] { answer = detail::AnswerRequest(frame->GetBrowser(), frame, request); });
  return answer;
}

CefRefPtr<CefFrame> CreateChildFrame(CefRefPtr<CefBrowser> browser, const std::u16string& name) {
  int64_t id = 0;
  {
    BrowserState& state = BrowserInternals::state(browser);
    std::lock_guard<std::mutex> lock(state.mutex);
    // The identifier and its frame entry are made under one lock, so concurrent calls get distinct
    // identifiers. A closed browser gets no frame, and the caller receives null.
    if (state.closed) return nullptr;
    id = state.nextFrameId++;
    state.frames[id].name = name;
  }
  return BrowserInternals::frame(browser, id);
}

void SetFrameName(CefRefPtr<CefFrame> frame, const std::u16string& name) {
  BrowserState& state = BrowserInternals::state(frame->GetBrowser());
  std::lock_guard<std::mutex> lock(state.mutex);
  // operator[] creates an entry when the identifier is not yet known, so renaming an unknown frame
  // adds it.
  state.frames[frame->GetIdentifier()].name = name;
}

FrameRecord InspectFrame(CefRefPtr<CefFrame> frame) {
  BrowserState& state = BrowserInternals::state(frame->GetBrowser());
  std::lock_guard<std::mutex> lock(state.mutex);
  // operator[] also inserts an empty FrameState for an unknown identifier, so such a frame yields
  // an empty record instead of failing.
  const FrameState& f = state.frames[frame->GetIdentifier()];
  return FrameRecord{f.name, f.url, f.loadedStrings, f.scripts, f.page};
}

BrowserRecord InspectBrowser(CefRefPtr<CefBrowser> browser) {
  BrowserState& state = BrowserInternals::state(browser);
  std::lock_guard<std::mutex> lock(state.mutex);
  return BrowserRecord{state.closed, state.parentWindowWillCloseCalls};
}

}  // namespace platform

// ---- Events ----

namespace {

// Context-menu parameters that answer only their type flags.
class MenuParams : public CefContextMenuParams {
 public:
  explicit MenuParams(uint32_t flags) : flags_(flags) {}
  uint32_t GetTypeFlags() override { return flags_; }

 private:
  const uint32_t flags_;
};

// A fixed snapshot of a download's state, as the handler sees it.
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
    // Only the last Continue is kept. The test reads answer after RunOnThreadAndWait returns, so a
    // handler that never calls Continue leaves continued false.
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
  // This stays nullopt when the handler never calls Continue, which tells "no answer" apart from a
  // refusal.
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

void RunUntilIdle() {
  // Both checks are there because the assert vanishes in release builds; off the UI thread the
  // call simply does nothing.
  assert(CurrentlyOn(TID_UI));
  if (!CurrentlyOn(TID_UI)) return;
  detail::Threads& t = detail::threads();
  detail::Activity& a = detail::activity();
  for (;;) {
    // Runs every UI task that is due now.
    while (t.queues[TID_UI].runOneDue()) {
    }
    // The activity counter is sampled before the queues are looked at. If it moves during the
    // look, a task was posted or finished meanwhile and the loop goes round again.
    uint64_t seen = a.current();
    bool idle = true;
    for (detail::TaskQueue& queue : t.queues) idle = idle && queue.idle();
    // Nothing was posted or finished while the queues were looked at: the look was a
    // consistent one.
    if (idle && a.current() == seen) return;
    std::unique_lock<std::mutex> lock(a.mutex);
    // The bounded wait also notices a delayed UI task that has fallen due.
    a.changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return a.count != seen; });
  }
}

void RunContextMenu(CefRefPtr<CefBrowser> browser, uint32_t typeFlags,
                    CefRefPtr<CefMenuModel> model) {
  // Capturing by reference is sound only because the call waits. If the task cannot run, nothing
  // happens and the caller gets the default answers.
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
      // The shortcut flag the handler sets is not reported, and no native event handle is passed.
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
      // A new download is presented as in progress, with every other state field left at its
      // default.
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
      // suppressMessage is passed by reference, so the DialogAnswer returned holds whatever value
      // the handler left in it.
      answer.handled = handler->OnJSDialog(browser, originUrl, u"", type, messageText,
                                           defaultPromptText, callback, answer.suppressMessage);
    }
  });
  // The callback's values are copied only after the UI task has finished.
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
      // A true answer from OnDragEnter means the drag is refused.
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
  // This runs on IO rather than UI, so calling it from IO runs the handler inline.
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
    // The render-process handler comes from the application, not from the browser's client.
    // Without an application or a handler, nothing is called.
    CefRefPtr<CefApp> app = detail::CurrentApp();
    CefRefPtr<CefRenderProcessHandler> handler = app ? app->GetRenderProcessHandler() : nullptr;
    if (!handler) return;
    // nullopt becomes a null node, meaning no node has focus.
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

// ---- Cookies, plug-ins and scripts ----

namespace platform {

std::vector<std::u16string> CookieSchemes() {
  detail::Cookies& c = detail::cookies();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.schemes;
}

void SetWebPlugins(const std::vector<WebPluginDescription>& list) {
  detail::Plugins& p = detail::plugins();
  std::lock_guard<std::mutex> lock(p.mutex);
  p.list = list;
}

}  // namespace platform

namespace {

size_t SkipBlanks(std::u16string_view text, size_t at) {
  // Only space, tab, LF and CR count as blanks.
  while (at < text.size() &&
         (text[at] == u' ' || text[at] == u'\t' || text[at] == u'\n' || text[at] == u'\r')) {
    ++at;
  }
  return at;
}

// Consumes word at `at` (after blanks); false when the text does not continue with it.
bool Consume(std::u16string_view text, size_t& at, std::u16string_view word) {
  size_t start = SkipBlanks(text, at);
  // substr stops at the end of the text, so a tail shorter than word compares unequal.
  if (text.substr(start, word.size()) != word) return false;
  at = start + word.size();
  return true;
}

// True when code declares "native function <name>(".
bool DeclaresNative(std::u16string_view code, const std::u16string& name) {
  const std::u16string decl = u"native function " + name;
  // Every occurrence is tried. For example, in "native function foobar(… native function foo (",
  // the first occurrence fails on "b", and the second succeeds because blanks may sit before "(".
  for (size_t at = code.find(decl); at != std::u16string_view::npos; at = code.find(decl, at + 1)) {
    size_t after = at + decl.size();
    if (Consume(code, after, u"(")) return true;
  }
  return false;
}

// The number of parameters of the wrapper "<object>.<name> = function(<parameters>)".
std::optional<size_t> WrapperParameterCount(std::u16string_view code, const std::u16string& name) {
  const std::u16string property = u"." + name;
  for (size_t at = code.find(property); at != std::u16string_view::npos;
       at = code.find(property, at + 1)) {
    // "=" right after the name also rules out longer names that begin with it.
    size_t i = at + property.size();
    if (!Consume(code, i, u"=") || !Consume(code, i, u"function") || !Consume(code, i, u"(")) {
      continue;
    }
    // The list ends at the first ')', so parameters that contain parentheses are not supported.
    size_t close = code.find(u')', i);
    if (close == std::u16string_view::npos) return std::nullopt;
    std::u16string_view list = code.substr(i, close - i);
    // An empty or blank list means zero parameters.
    if (SkipBlanks(list, 0) == list.size()) return 0;
    size_t count = 1;
    // The count is the number of commas plus one, so "a, b" gives 2.
    for (char16_t c : list) count += c == u',' ? 1 : 0;
    return count;
  }
  return std::nullopt;
}

}  // namespace

namespace platform {

CefRefPtr<CefV8Context> CreateScriptContext(CefRefPtr<CefBrowser> browser,
                                            CefRefPtr<CefFrame> frame) {
  return V8Internals::newContext(std::move(browser), std::move(frame));
}

CefRefPtr<CefV8Value> CreateScriptFunction(ScriptFunctionBody body) {
  return V8Internals::newFunction(std::move(body));
}

std::vector<ScriptFunctionCall> ScriptFunctionCalls(const CefRefPtr<CefV8Value>& fn) {
  return fn ? V8Internals::calls(*fn) : std::vector<ScriptFunctionCall>();
}

std::vector<RegisteredExtension> RegisteredExtensions() {
  detail::Extensions& e = detail::extensions();
  std::lock_guard<std::mutex> lock(e.mutex);
  return e.list;
}

ScriptCallResult CallNativeFunction(CefRefPtr<CefV8Context> context,
                                    const std::u16string& functionName, CefV8ValueList arguments) {
  ScriptCallResult result;
  CefRefPtr<CefV8Handler> handler;
  std::optional<size_t> parameters;
  // A copy, so that the handler may itself call natives or register while it runs.
  for (const RegisteredExtension& extension : RegisteredExtensions()) {
    if (!DeclaresNative(extension.code, functionName)) continue;
    parameters = WrapperParameterCount(extension.code, functionName);
    // The first extension that has both the native declaration and a parsable wrapper wins. One
    // that only declares the native is passed over.
    if (parameters) {
      handler = extension.handler;
      break;
    }
  }
  // When no extension matches, the result stays all false with a null value.
  if (!handler) return result;
  result.declared = true;

  // The arguments are cut or padded to the wrapper's parameter count, and the padded slots start
  // null. For example, three arguments for two parameters lose the third, while one argument gains
  // one undefined.
  arguments.resize(*parameters);
  for (CefRefPtr<CefV8Value>& argument : arguments) {
    if (!argument) argument = CefV8Value::CreateUndefined();
  }
  if (context) context->Enter();
  CefRefPtr<CefV8Value> retval;
  std::u16string exception;
  result.handled =
      handler->Execute(functionName, CefV8Value::CreateObject(), arguments, retval, exception);
  if (context) context->Exit();

  // Any non-empty exception text counts as a throw and leaves value null. Otherwise a null return
  // value becomes undefined.
  if (!exception.empty()) {
    result.threw = true;
    result.exception = exception;
  } else {
    result.value = retval ? retval : CefV8Value::CreateUndefined();
  }
  return result;
}

}  // namespace platform
