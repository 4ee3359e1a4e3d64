/*
 * Tests the menu model and drag data directly, then drives each kind of client handler through the
 * engine's test controls and checks what the engine reports back. ScriptedClient answers every
 * handler kind with a scripted answer. Through note(), it records any event that arrives off its
 * expected thread, and EventsTest's TearDown fails the test if any did. Fixture members are built
 * in declaration order, so the engine is running before the browser is created for the client.
 * FocusApp records renderer-side focus notifications, and the test reads that record on RENDERER,
 * where it was written.
 */
#include "platform/cef_events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/cef_app.h"
#include "platform/cef_client.h"
#include "platform/engine_test_controls.h"
#include "tests/support/scoped_engine.h"

namespace {

using testing::ElementsAre;

TEST(MenuModel, KeepsItemsInOrderAndEnablesByCommand) {
  CefRefPtr<CefMenuModel> model = CefMenuModel::Create();
  model->AddItem(100, u"&Back");
  model->AddSeparator();
  model->AddItem(26500, u"&Show DevTools");
  ASSERT_EQ(model->GetCount(), 3);
  EXPECT_EQ(model->GetTypeAt(1), MENUITEMTYPE_SEPARATOR);
  EXPECT_EQ(model->GetCommandIdAt(1), -1);
  EXPECT_EQ(model->GetCommandIdAt(2), 26500);
  EXPECT_EQ(model->GetLabelAt(2), u"&Show DevTools");
  EXPECT_TRUE(model->IsEnabled(26500));
  EXPECT_TRUE(model->SetEnabled(26500, false));
  EXPECT_FALSE(model->IsEnabled(26500));
  EXPECT_FALSE(model->SetEnabled(7, false)) << "no such command";
  // Three items fill indexes 0 to 2, so 3 and -1 both fall outside and give the out-of-range
  // answers.
  EXPECT_EQ(model->GetTypeAt(3), MENUITEMTYPE_NONE);
  EXPECT_EQ(model->GetCommandIdAt(-1), -1);
  EXPECT_TRUE(model->Clear());
  EXPECT_EQ(model->GetCount(), 0);
}

TEST(DragData, HoldsFilesOrALink) {
  CefRefPtr<CefDragData> link = CefDragData::Create();
  link->SetLinkURL(u"http://h/");
  std::vector<std::u16string> names;
  EXPECT_FALSE(link->IsFile());
  EXPECT_TRUE(link->IsLink());
  // A link-only drag has no files, so GetFileNames answers false. names is reused below, and
  // GetFileNames assigns to it rather than appending.
  EXPECT_FALSE(link->GetFileNames(names));

  CefRefPtr<CefDragData> files = CefDragData::Create();
  files->AddFile(u"/home/u/a.txt");
  files->AddFile(u"/home/u/b.txt");
  EXPECT_TRUE(files->IsFile());
  EXPECT_TRUE(files->GetFileNames(names));
  EXPECT_THAT(names, ElementsAre(u"/home/u/a.txt", u"/home/u/b.txt"));
}

// Answers every event as scripted and notes whether it came on its thread.
class ScriptedClient : public CefClient,
                       public CefContextMenuHandler,
                       public CefDisplayHandler,
                       public CefDownloadHandler,
                       public CefDragHandler,
                       public CefGeolocationHandler,
                       public CefJSDialogHandler,
                       public CefKeyboardHandler,
                       public CefRequestHandler {
 public:
  // Each getter returns this, so one object answers for every handler kind the engine asks for.
  CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefDownloadHandler> GetDownloadHandler() override { return this; }
  CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }
  CefRefPtr<CefGeolocationHandler> GetGeolocationHandler() override { return this; }
  CefRefPtr<CefJSDialogHandler> GetJSDialogHandler() override { return this; }
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }

  void OnBeforeContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefContextMenuParams> params,
                           CefRefPtr<CefMenuModel> model) override {
    note(TID_UI, "menu");
    // The flags are tested bitwise, so PAGE combined with EDITABLE still qualifies, while LINK
    // alone adds nothing.
    if (frame->IsMain() && (params->GetTypeFlags() & CM_TYPEFLAG_PAGE)) {
      model->AddItem(26500, u"&Show DevTools");
    }
  }
  bool OnContextMenuCommand(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                            CefRefPtr<CefContextMenuParams>, int commandId, uint32_t) override {
    note(TID_UI, "command");
    // Answers handled only for the command this client added and false for any other id.
    return commandId == 26500;
  }
  bool OnConsoleMessage(CefRefPtr<CefBrowser>, const std::u16string& message,
                        const std::u16string& source, int line) override {
    note(TID_UI, "console");
    // Handled only for exactly this message, source and line, so the test can tell that all three
    // arrive intact.
    return message == u"m" && source == u"s.js" && line == 7;
  }
  void OnBeforeDownload(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem> item,
                        const std::u16string& name,
                        CefRefPtr<CefBeforeDownloadCallback> callback) override {
    note(TID_UI, "download");
    // Continues only while the item is in progress, into /docs/ under the suggested name with the
    // dialog shown; for example, a.zip becomes /docs/a.zip.
    if (item->IsInProgress()) callback->Continue(u"/docs/" + name, true);
  }
  void OnDownloadUpdated(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem> item,
                         CefRefPtr<CefDownloadItemCallback> callback) override {
    note(TID_UI, "download updated");
    // Cancels a download that is already cancelled or one being written to /docs/big.bin. A
    // completed /docs/a.zip is left alone.
    if (item->IsCanceled() || item->GetFullPath() == u"/docs/big.bin") callback->Cancel();
  }
  bool OnDragEnter(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData> data, uint32_t) override {
    note(TID_UI, "drag");
    // Accepts only drags that carry files; empty drag data and link-only drags answer false.
    return data->IsFile();
  }
  void OnRequestGeolocationPermission(CefRefPtr<CefBrowser>, const std::u16string&, int requestId,
                                      CefRefPtr<CefGeolocationCallback> callback) override {
    note(TID_UI, "geolocation");
    // Id 1 is allowed and id 2 denied. An id of 0 or below never calls back, which the control
    // reports as nullopt.
    if (requestId > 0) callback->Continue(requestId == 1);
  }
  bool OnJSDialog(CefRefPtr<CefBrowser>, const std::u16string&, const std::u16string&,
                  CefJSDialogType type, const std::u16string&, const std::u16string& prompt,
                  CefRefPtr<CefJSDialogCallback> callback, bool& suppress) override {
    note(TID_UI, "dialog");
    if (type == JSDIALOGTYPE_PROMPT) {
      // A prompt is answered at once with its default text plus "!", so x becomes x!, and it is
      // reported as handled.
      callback->Continue(true, prompt + u"!");
      return true;
    }
    // Alerts and confirms are both left unhandled; only a confirm asks for its message to be
    // suppressed.
    suppress = type == JSDIALOGTYPE_CONFIRM;
    return false;
  }
  bool OnPreKeyEvent(CefRefPtr<CefBrowser>, const CefKeyEvent& event, CefEventHandle,
                     bool*) override {
    note(TID_UI, "key");
    // Only the Control bit is masked, so other modifier bits do not matter. The event must be a
    // key-up with code 0x7B and focus outside an editable field.
    return event.type == KEYEVENT_KEYUP && (event.modifiers & EVENTFLAG_CONTROL_DOWN) &&
           event.windowsKeyCode == 0x7B && !event.focusOnEditableField;
  }
  bool OnQuotaRequest(CefRefPtr<CefBrowser>, const std::u16string&, int64_t size,
                      CefRefPtr<CefQuotaCallback> callback) override {
    // The quota request is the one event here that is expected on IO rather than UI.
    note(TID_IO, "quota");
    // A negative size is unhandled and the callback is left untouched. A size of zero cancels. A
    // positive size is allowed up to and including 20971520, so 20971521 is denied.
    if (size < 0) return false;
    if (size == 0) {
      callback->Cancel();
    } else {
      callback->Continue(size <= 20971520);
    }
    return true;
  }

  std::vector<std::string> wrongThreads;  // touched by one thread at a time

 private:
  void note(CefThreadId expected, const std::string& event) {
    // Records the event name instead of failing at once, so every wrong-thread event is reported
    // together in TearDown.
    if (!CurrentlyOn(expected)) wrongThreads.push_back(event);
  }
};

class EventsTest : public testing::Test {
 protected:
  testsupport::ScopedEngine engine_;
  CefRefPtr<ScriptedClient> client_{new ScriptedClient};
  // Initialised after engine_ and client_, so the engine is up and the client exists when the
  // browser is made. Destruction runs in reverse order, so the browser reference goes first.
  CefRefPtr<CefBrowser> browser_ = platform::CreateBrowserForTesting(client_);
  // Runs after every test body, so each test also proves that its events came on their expected
  // threads.
  void TearDown() override { EXPECT_THAT(client_->wrongThreads, testing::IsEmpty()); }
};

TEST_F(EventsTest, ContextMenuAndItsCommand) {
  CefRefPtr<CefMenuModel> model = CefMenuModel::Create();
  // The model starts empty, so the single item afterwards is the one the client added.
  platform::RunContextMenu(browser_, CM_TYPEFLAG_PAGE | CM_TYPEFLAG_EDITABLE, model);
  ASSERT_EQ(model->GetCount(), 1);
  EXPECT_EQ(model->GetCommandIdAt(0), 26500);
  // A LINK-only menu adds nothing, so the same model still holds one item. If the flags were lost,
  // a second 26500 would be appended.
  platform::RunContextMenu(browser_, CM_TYPEFLAG_LINK, model);
  EXPECT_EQ(model->GetCount(), 1) << "params carry the type flags";
  // The command call reports the client's answer: true for 26500 and false for 100.
  EXPECT_TRUE(platform::RunContextMenuCommand(browser_, CM_TYPEFLAG_PAGE, 26500));
  EXPECT_FALSE(platform::RunContextMenuCommand(browser_, CM_TYPEFLAG_PAGE, 100));
}

TEST_F(EventsTest, KeysAreOfferedWithTheirTypeModifiersCodeAndFocus) {
  CefKeyEvent event;
  event.type = KEYEVENT_KEYUP;
  event.modifiers = EVENTFLAG_CONTROL_DOWN;
  event.windowsKeyCode = 0x7B;
  EXPECT_TRUE(platform::RunKeyEvent(browser_, event));
  // The same key is no longer consumed once focus is in an editable field.
  event.focusOnEditableField = true;
  EXPECT_FALSE(platform::RunKeyEvent(browser_, event));
  event.focusOnEditableField = false;
  // A raw key-down is not a key-up, so it passes through even with the same code and modifiers.
  event.type = KEYEVENT_RAWKEYDOWN;
  EXPECT_FALSE(platform::RunKeyEvent(browser_, event));
}

TEST_F(EventsTest, ConsoleMessagesCarryTheirSourceAndLine) {
  EXPECT_TRUE(platform::RunConsoleMessage(browser_, u"m", u"s.js", 7));
  EXPECT_FALSE(platform::RunConsoleMessage(browser_, u"m", u"s.js", 8));
}

TEST_F(EventsTest, DownloadsRecordHowTheyWereAnswered) {
  platform::DownloadStartAnswer start = platform::RunBeforeDownload(browser_, u"a.zip");
  EXPECT_TRUE(start.continued);
  // The client put the suggested name a.zip under /docs/ and asked for the dialog.
  EXPECT_EQ(start.downloadPath, u"/docs/a.zip");
  EXPECT_TRUE(start.showDialog);

  platform::DownloadState complete;
  complete.complete = true;
  complete.fullPath = u"/docs/a.zip";
  // A completed download at another path is not cancelled, so the control reports false; only the
  // big.bin path calls Cancel.
  EXPECT_FALSE(platform::RunDownloadUpdated(browser_, complete));
  complete.fullPath = u"/docs/big.bin";
  EXPECT_TRUE(platform::RunDownloadUpdated(browser_, complete)) << "the program cancelled";
}

TEST_F(EventsTest, ScriptDialogsReportHandlingSuppressionAndTheCallback) {
  platform::DialogAnswer alert =
      platform::RunJSDialog(browser_, u"http://h/", JSDIALOGTYPE_ALERT, u"hi", u"");
  EXPECT_FALSE(alert.handled);
  EXPECT_FALSE(alert.suppressMessage);
  // An alert is not handled, not suppressed and not answered through the callback.
  EXPECT_FALSE(alert.continued);
  platform::DialogAnswer confirm =
      platform::RunJSDialog(browser_, u"http://h/", JSDIALOGTYPE_CONFIRM, u"ok?", u"");
  EXPECT_TRUE(confirm.suppressMessage);
  platform::DialogAnswer prompt =
      platform::RunJSDialog(browser_, u"http://h/", JSDIALOGTYPE_PROMPT, u"name?", u"x");
  EXPECT_TRUE(prompt.handled);
  EXPECT_TRUE(prompt.continued);
  EXPECT_TRUE(prompt.success);
  // The prompt's default text x comes back with "!" appended.
  EXPECT_EQ(prompt.userInput, u"x!");
}

TEST_F(EventsTest, DragGeolocationAndQuotaAnswers) {
  CefRefPtr<CefDragData> files = CefDragData::Create();
  files->AddFile(u"/tmp/f");
  EXPECT_TRUE(platform::RunDragEnter(browser_, files, DRAG_OPERATION_EVERY));
  // Fresh drag data has no files, so the drag is refused whatever operations are allowed.
  EXPECT_FALSE(platform::RunDragEnter(browser_, CefDragData::Create(), DRAG_OPERATION_COPY));

  EXPECT_EQ(platform::RunGeolocationRequest(browser_, u"http://h/", 1), std::optional<bool>(true));
  EXPECT_EQ(platform::RunGeolocationRequest(browser_, u"http://h/", 2), std::optional<bool>(false));
  EXPECT_EQ(platform::RunGeolocationRequest(browser_, u"http://h/", 0), std::nullopt);

  struct QuotaCase {
    int64_t size;
    bool handled;
    std::optional<bool> allowed;
    bool cancelled;
  };
  // Each case traces OnQuotaRequest. The exact cutoff 20971520 is allowed and one more is denied.
  // Zero cancels with no allow answer, and -1 returns unhandled with nothing called.
  for (const QuotaCase& c :
       {QuotaCase{20971520, true, true, false}, QuotaCase{20971521, true, false, false},
        QuotaCase{0, true, std::nullopt, true}, QuotaCase{-1, false, std::nullopt, false}}) {
    platform::QuotaAnswer answer = platform::RunQuotaRequest(browser_, u"http://h/", c.size);
    EXPECT_EQ(answer.handled, c.handled) << c.size;
    EXPECT_EQ(answer.allowed, c.allowed) << c.size;
    EXPECT_EQ(answer.cancelled, c.cancelled) << c.size;
  }
}

// Notes the focused nodes the renderer side hears of.
class FocusApp : public CefApp, public CefRenderProcessHandler {
 public:
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
  void OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefDOMNode> node) override {
    // A null node records none, otherwise its editability. Suffixes are added only for a wrong
    // thread or frame, so the expected records are the bare words.
    std::string seen = !node ? "none" : node->IsEditable() ? "editable" : "not editable";
    if (!CurrentlyOn(TID_RENDERER)) seen += " off RENDERER";
    // The frame must exist and belong to the same browser that the notification names.
    if (!frame || !frame->GetBrowser()->IsSame(browser)) seen += " in a foreign frame";
    nodes.push_back(seen);
  }
  std::vector<std::string> nodes;  // RENDERER only
};

TEST(FocusedNode, ReachesTheRendererSideWithItsEditability) {
  CefRefPtr<FocusApp> app(new FocusApp);
  testsupport::ScopedEngine engine(app);
  CefRefPtr<CefBrowser> browser = platform::CreateBrowserForTesting(nullptr);
  // The three calls must arrive in order as editable, not editable and none, per the check below.
  platform::RunFocusedNodeChanged(browser, browser->GetMainFrame(), true);
  platform::RunFocusedNodeChanged(browser, browser->GetMainFrame(), false);
  platform::RunFocusedNodeChanged(browser, browser->GetMainFrame(), std::nullopt);
  // nodes is only touched on RENDERER, so the check runs there instead of on the test thread.
  ASSERT_TRUE(platform::RunOnThreadAndWait(TID_RENDERER, [&] {
    EXPECT_THAT(app->nodes, ElementsAre("editable", "not editable", "none"));
  }));
}

}  // namespace
