/*
 * Checks that process messages sent concurrently from four threads reach either side complete and
 * in per-sender order. It also checks that the receiver sees a message as it was when sent, that
 * sending fails with no message or no running engine, and what a new or copied message holds. Each
 * sender numbers its messages 0 to kPerSender-1, and receivers group these numbers by sender into
 * Arrivals. StartLine holds all senders until every one is ready, so their sends overlap.
 */
#include "platform/cef_process_message.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/cef_app.h"
#include "platform/cef_browser.h"
#include "platform/engine_test_controls.h"
#include "tests/support/scoped_engine.h"

namespace {

constexpr int kSenders = 4;
// Four senders of 250 messages each, so each direction must deliver 1000 messages.
constexpr int kPerSender = 250;
const std::u16string kMessageName = u"JsExt.Test#1";

// Lets every sender start at the same moment.
class StartLine {
 public:
  // Counts this sender in and wakes openWhenAllWait, then blocks until the line opens.
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void openWhenAllWait(int senders) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Blocks until senders threads have called wait(), then opens the line for all of them at
    // once.
    changed_.wait(lock, [&] { return waiting_ == senders; });
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;    // guarded by mutex_
  bool open_ = false;  // guarded by mutex_
};

void SendNumbered(const CefRefPtr<CefBrowser>& browser, CefProcessId target, int sender) {
  for (int i = 0; i < kPerSender; ++i) {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kMessageName);
    // Argument 0 is the sender index and argument 1 the sequence number; receivers use them to
    // rebuild each sender's order.
    message->GetArgumentList()->SetInt(0, sender);
    message->GetArgumentList()->SetInt(1, i);
    // A failed ASSERT_TRUE returns only from this function, which stops this sender's remaining
    // messages.
    ASSERT_TRUE(browser->SendProcessMessage(target, message));
  }
}

// Sends kPerSender messages from each of FILE, IO and two threads of our own, all at once.
void SendFromFourThreads(const CefRefPtr<CefBrowser>& browser, CefProcessId target) {
  StartLine start;
  // Captures by reference, so this function must not return before every sender has finished with
  // start and browser.
  auto sender = [&](int index) {
    start.wait();
    SendNumbered(browser, target, index);
  };
  std::promise<void> fileDone, ioDone;
  // The FILE and IO senders run as posted tasks and reach start.wait() on those engine threads, so
  // the line opens only once both tasks are running.
  ASSERT_TRUE(PostTask(TID_FILE, [&] {
    sender(0);
    fileDone.set_value();
  }));
  ASSERT_TRUE(PostTask(TID_IO, [&] {
    sender(1);
    ioDone.set_value();
  }));
  std::thread pool1(sender, 2), pool2(sender, 3);
  // The joins and the futures below make sure no sender still uses start or browser when this
  // frame ends.
  start.openWhenAllWait(kSenders);
  pool1.join();
  pool2.join();
  fileDone.get_future().wait();
  ioDone.get_future().wait();
}

// Every sender's numbers, in arrival order.
using Arrivals = std::map<int, std::vector<int>>;

void ExpectCompleteAndInOrder(const Arrivals& arrivals) {
  ASSERT_EQ(arrivals.size(), static_cast<size_t>(kSenders));
  std::vector<int> expected(kPerSender);
  for (int i = 0; i < kPerSender; ++i) expected[i] = i;
  // Every sender must appear, and each must have seen 0, 1, ... 249 with nothing lost, doubled or
  // reordered.
  for (const auto& [sender, numbers] : arrivals) EXPECT_EQ(numbers, expected) << sender;
}

class RendererSide : public CefApp, public CefRenderProcessHandler {
 public:
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source,
                                CefRefPtr<CefProcessMessage> message) override {
    // These flags start true and can only fall, so one message on the wrong thread, from the wrong
    // source or for a browser other than identifier 1 stays visible at the end.
    onRenderer = onRenderer && CurrentlyOn(TID_RENDERER);
    fromBrowser = fromBrowser && source == PID_BROWSER && browser->GetIdentifier() == 1;
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    // Indexing by sender creates that sender's list when its first message arrives.
    arrivals[args->GetInt(0)].push_back(args->GetInt(1));
    return true;
  }

  // RENDERER only.
  Arrivals arrivals;
  bool onRenderer = true;
  bool fromBrowser = true;
};

TEST(ProcessMessage, ConcurrentMessagesFromFourThreadsReachTheRendererCompleteAndInOrder) {
  CefRefPtr<RendererSide> app(new RendererSide);
  testsupport::ScopedEngine engine(app);
  // Made before the browser and the sends, so it sees every message that reaches the renderer
  // side.
  platform::RendererMessageRecorder recorder;
  CefRefPtr<CefBrowser> browser = platform::CreateBrowserForTesting(nullptr);

  SendFromFourThreads(browser, PID_RENDERER);
  // Waits until all 1000 messages are recorded before reading them.
  ASSERT_TRUE(recorder.waitFor(kMessageName, kSenders * kPerSender));

  Arrivals recorded;
  for (const auto& message : recorder.messages()) {
    EXPECT_EQ(message.browserId, browser->GetIdentifier());
    recorded[message.arguments->GetInt(0)].push_back(message.arguments->GetInt(1));
  }
  ExpectCompleteAndInOrder(recorded);
  // app->arrivals is written on RENDERER, so it is checked there as well.
  ASSERT_TRUE(platform::RunOnThreadAndWait(TID_RENDERER, [&] {
    ExpectCompleteAndInOrder(app->arrivals);
    EXPECT_TRUE(app->onRenderer);
    EXPECT_TRUE(app->fromBrowser);
  }));
}

class BrowserSide : public CefClient {
 public:
  explicit BrowserSide(size_t expected) : expected_(expected) {}
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefProcessId source,
                                CefRefPtr<CefProcessMessage> message) override {
    onUi = onUi && CurrentlyOn(TID_UI);
    fromRenderer = fromRenderer && source == PID_RENDERER;
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    arrivals[args->GetInt(0)].push_back(args->GetInt(1));
    // The last expected message ends the UI loop the test is blocked in; without this call,
    // CefRunMessageLoop would not return.
    if (++received_ == expected_) CefQuitMessageLoop();
    return true;
  }

  // UI only.
  Arrivals arrivals;
  bool onUi = true;
  bool fromRenderer = true;

 private:
  const size_t expected_;
  size_t received_ = 0;
};

TEST(ProcessMessage, ConcurrentMessagesFromFourThreadsReachTheClientOnUiCompleteAndInOrder) {
  testsupport::ScopedEngine engine;
  CefRefPtr<BrowserSide> client(new BrowserSide(kSenders * kPerSender));
  CefRefPtr<CefBrowser> browser = platform::CreateBrowserForTesting(client);

  SendFromFourThreads(browser, PID_BROWSER);
  CefRunMessageLoop();  // until the client has them all

  ExpectCompleteAndInOrder(client->arrivals);
  EXPECT_TRUE(client->onUi);
  EXPECT_TRUE(client->fromRenderer);
}

TEST(ProcessMessage, ConcurrentTheReceiverGetsTheMessageAsItWasWhenSent) {
  testsupport::ScopedEngine engine;
  platform::RendererMessageRecorder recorder;
  CefRefPtr<CefBrowser> browser = platform::CreateBrowserForTesting(nullptr);
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  // RENDERER stays busy waiting on the gate, so the message cannot be delivered before the sender
  // changes its own message.
  ASSERT_TRUE(PostTask(TID_RENDERER, [open] { open.wait(); }));  // holds delivery back

  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(u"m");
  CefRefPtr<CefListValue> nested = CefListValue::Create();
  nested->SetString(0, u"before");
  message->GetArgumentList()->SetList(0, nested);
  ASSERT_TRUE(browser->SendProcessMessage(PID_RENDERER, message));
  // Changes after sending, to the nested list and to the top-level list, must not reach the
  // receiver.
  nested->SetString(0, u"after");
  message->GetArgumentList()->SetInt(1, 5);
  gate.set_value();

  ASSERT_TRUE(recorder.waitFor(u"m", 1));
  CefRefPtr<CefListValue> arrived = recorder.messages()[0].arguments;
  // A size of 1 shows that the later SetInt(1, 5) stayed on the sender's message.
  ASSERT_EQ(arrived->GetSize(), 1u);
  EXPECT_EQ(arrived->GetList(0)->GetString(0), u"before");
}

TEST(ProcessMessage, SendingFailsWithoutAMessageOrARunningEngine) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(u"m");
  CefRefPtr<CefBrowser> browser;
  {
    testsupport::ScopedEngine engine;
    browser = platform::CreateBrowserForTesting(nullptr);
    // Even with a running engine, a null message is refused in both directions.
    EXPECT_FALSE(browser->SendProcessMessage(PID_RENDERER, nullptr));
    EXPECT_FALSE(browser->SendProcessMessage(PID_BROWSER, nullptr));
  }
  // Once the engine scope has ended, even a valid message to a still-referenced browser is
  // refused.
  EXPECT_FALSE(browser->SendProcessMessage(PID_RENDERER, message));
  EXPECT_FALSE(browser->SendProcessMessage(PID_BROWSER, message));
}

TEST(ProcessMessage, NewMessageHasItsNameAndAnEmptyArgumentList) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(u"JsExt.SyncTaskList#x");
  EXPECT_EQ(message->GetName(), u"JsExt.SyncTaskList#x");
  ASSERT_TRUE(message->GetArgumentList());
  EXPECT_EQ(message->GetArgumentList()->GetSize(), 0u);
  message->GetArgumentList()->SetDouble(0, 2.0);
  // GetArgumentList returns the message's own list each time, so a value set through one call is
  // seen through the next.
  EXPECT_EQ(message->GetArgumentList()->GetType(0), VTYPE_DOUBLE) << "one list per message";
  CefRefPtr<CefProcessMessage> copy = message->Copy();
  EXPECT_EQ(copy->GetName(), message->GetName());
  // The copy has its own list, yet it keeps the double that was set in the original.
  EXPECT_NE(copy->GetArgumentList(), message->GetArgumentList());
  EXPECT_EQ(copy->GetArgumentList()->GetType(0), VTYPE_DOUBLE);
}

}  // namespace
