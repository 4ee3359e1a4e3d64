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

CefRefPtr<CefBrowser> CreateBrowserForTesting(CefRefPtr<CefClient> client) {
  return detail::NewBrowser(std::move(client));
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
