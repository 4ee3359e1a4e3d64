// The client's answers to the user's interaction with the browser window: context menu, keys,
// console, downloads, dialogs, drags, permissions, load errors and the renderer's end.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/cef_events.h"
#include "platform/code_page.h"
#include "platform/message_box.h"
#include "shell/client_test_fixture.h"
#include "shell/engine_settings.h"
#include "shell/main_window.h"
#include "tests/support/case_name.h"
#include "tests/support/message_box_script.h"

namespace shell {
namespace {

class ContextParams : public CefContextMenuParams {
 public:
  explicit ContextParams(uint32_t flags) : flags_(flags) {}
  uint32_t GetTypeFlags() override { return flags_; }

 private:
  uint32_t flags_;
};

// Reads the whole file as raw bytes, so "\r\n" pairs reach the comparison unchanged. A file that
// cannot be opened gives an empty string, because the stream's buffer yields nothing.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds wide text from a UTF-8 literal through the platform's code page conversion, so expected
// pages go through the same conversion path as the client's output.
std::u16string FromUtf8(const std::string& text) {
  return platform::MultiByteToWide(platform::CodePage::kUtf8, text);
}

class ClientEventsTest : public ClientTest {
 protected:
  // A page menu with two entries of the engine's, as the handler leaves it.
  CefRefPtr<CefMenuModel> pageMenu(const CefRefPtr<CefBrowser>& browser, uint32_t flags) {
    // Two entries are put in first so each test can tell whether the handler emptied the menu,
    // kept it, or appended to it.
    CefRefPtr<CefMenuModel> model = CefMenuModel::Create();
    model->AddItem(100, u"Back");
    model->AddItem(101, u"Reload");
    // The client's before-menu handler edits this model in place for the given type flags, so the
    // returned model is what the user would see.
    platform::RunContextMenu(browser, flags, model);
    return model;
  }

  // The last text a frame was given to show.
  static std::optional<platform::LoadedString> lastLoaded(const CefRefPtr<CefFrame>& frame) {
    const platform::FrameRecord record = platform::InspectFrame(frame);
    // No loaded string gives nullopt, which lets a test assert that an error loaded nothing at
    // all.
    if (record.loadedStrings.empty()) return std::nullopt;
    return record.loadedStrings.back();
  }
};

TEST_F(ClientEventsTest, ContextMenuOnlyInDebugModeWithTheDeveloperToolsEntry) {
  CefRefPtr<CefBrowser> browser = bareBrowser();
  EXPECT_EQ(pageMenu(browser, CM_TYPEFLAG_PAGE)->GetCount(), 0) << "no menu without debug mode";

  // The mode is read each time a menu is built, so the same browser serves both halves of the
  // test.
  engine_.debugMode = true;
  CefRefPtr<CefMenuModel> model = pageMenu(browser, CM_TYPEFLAG_PAGE);
  // The two engine entries stay, then a separator and the tools entry are appended: 2 + 1 + 1 = 4,
  // with the separator at index 2 and the entry at 3.
  ASSERT_EQ(model->GetCount(), 4);
  EXPECT_EQ(model->GetTypeAt(2), MENUITEMTYPE_SEPARATOR);
  EXPECT_EQ(model->GetCommandIdAt(3), 26500);
  EXPECT_EQ(model->GetLabelAt(3), u"&Show DevTools");
  EXPECT_TRUE(model->IsEnabled(26500));
  // Even in debug mode, only page menus gain the entry; a link menu still has just its two engine
  // entries.
  EXPECT_EQ(pageMenu(browser, CM_TYPEFLAG_LINK)->GetCount(), 2) << "other menus keep theirs";

  // The command opens the tools in a popup; the entry is disabled while they are open.
  EXPECT_TRUE(platform::RunContextMenuCommand(browser, CM_TYPEFLAG_PAGE, 26500));
  // Opening the tools is seen as one script run in the main frame, which carries the tools address
  // inside a window.open call.
  const platform::FrameRecord frame = platform::InspectFrame(browser->GetMainFrame());
  ASSERT_EQ(frame.scripts.size(), 1u);
  EXPECT_EQ(frame.scripts[0].code,
            u"window.open('" + browser->GetHost()->GetDevToolsURL(true) + u"');");
  EXPECT_EQ(frame.scripts[0].scriptUrl, u"about:blank");
  EXPECT_EQ(frame.scripts[0].startLine, 0);
  // Lets the window.open from the script create its popup browser before the count is checked.
  platform::RunUntilIdle();
  EXPECT_EQ(client_->created.size(), 1u) << "the popup exists before the test ends, to be closed";
  EXPECT_FALSE(pageMenu(browser, CM_TYPEFLAG_FRAME)->IsEnabled(26500));
  // Any other command id is left to the engine, so the call answers false.
  EXPECT_FALSE(platform::RunContextMenuCommand(browser, CM_TYPEFLAG_PAGE, 100));
}

// One row of the key table. consumed is what the key handler must answer, debugBefore is the debug
// mode the case starts in, pluginPage means the last loaded string's address is kPluginInfoUrl,
// and devTools means exactly one script ran.
struct KeyCase {
  std::string name;
  CefKeyEventType type;
  uint32_t modifiers;
  int key;
  bool editable;
  bool debugBefore;
  bool consumed;
  const char16_t* box;  // the debug switch's box, or null
  double zoom;          // the zoom level afterwards
  bool pluginPage;
  bool devTools;
};

// Makes gtest print the case's name rather than the struct's raw bytes when a case fails.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class ClientKeyTest : public ClientEventsTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(ClientKeyTest, KeysTheProgramTakes) {
  const KeyCase& c = GetParam();
  CefRefPtr<CefBrowser> browser = bareBrowser();
  engine_.debugMode = c.debugBefore;
  // Every case starts at zoom 1.0, so a zoom of 1.5 means one step in, 0.5 one step out, and 0.0 a
  // reset.
  browser->GetHost()->SetZoomLevel(1.0);
  // Records message boxes instead of showing them, so the toggle's notice can be checked.
  testsupport::MessageBoxScript boxes;

  CefKeyEvent event;
  event.type = c.type;
  event.modifiers = c.modifiers;
  event.windowsKeyCode = c.key;
  event.focusOnEditableField = c.editable;
  EXPECT_EQ(platform::RunKeyEvent(browser, event), c.consumed);
  // Lets any work posted by the handler run, such as the box or the zoom change, before the
  // effects are checked.
  platform::RunUntilIdle();

  // No box means debug mode must be unchanged; exactly one box means it flipped.
  if (c.box == nullptr) {
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(engine_.debugMode, c.debugBefore);
  } else {
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, c.box);
    EXPECT_EQ(boxes.boxes()[0].caption, u"Orvinta");
    EXPECT_EQ(boxes.boxes()[0].type, platform::MB_OK);
    // The box has no owner window.
    EXPECT_EQ(boxes.boxes()[0].owner, nullptr);
    EXPECT_EQ(engine_.debugMode, !c.debugBefore);
  }
  EXPECT_DOUBLE_EQ(browser->GetHost()->GetZoomLevel(), c.zoom);
  const platform::FrameRecord frame = platform::InspectFrame(browser->GetMainFrame());
  EXPECT_EQ(!frame.loadedStrings.empty() && frame.loadedStrings.back().url == kPluginInfoUrl,
            c.pluginPage);
  // The developer tools open by running one script, as in the context-menu test, so a script count
  // of one marks them.
  EXPECT_EQ(frame.scripts.size(), c.devTools ? 1u : 0u);
}

constexpr uint32_t kCtrl = EVENTFLAG_CONTROL_DOWN;
constexpr uint32_t kShift = EVENTFLAG_SHIFT_DOWN;
constexpr uint32_t kCaps = EVENTFLAG_CAPS_LOCK_ON;

// From the rows: Backspace is consumed for every event type unless focus is in an editable field.
// Ctrl+F12 toggles debug mode only on key-up. F12 and F10, with or without Shift, act only in
// debug mode. Zoom keys act only on key-up. Zero resets the zoom only with a modifier, and Caps
// Lock counts as one, since CapsLockZero resets while ZeroAlone is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClientKeyTest,
    testing::Values(KeyCase{"BackspaceRawDown", KEYEVENT_RAWKEYDOWN, 0, 0x08, false, false, true,
                            nullptr, 1.0, false, false},
                    KeyCase{"BackspaceDown", KEYEVENT_KEYDOWN, 0, 0x08, false, false, true, nullptr,
                            1.0, false, false},
                    KeyCase{"BackspaceUp", KEYEVENT_KEYUP, 0, 0x08, false, false, true, nullptr,
                            1.0, false, false},
                    KeyCase{"BackspaceChar", KEYEVENT_CHAR, 0, 0x08, false, false, true, nullptr,
                            1.0, false, false},
                    KeyCase{"BackspaceInTextField", KEYEVENT_KEYDOWN, 0, 0x08, true, false, false,
                            nullptr, 1.0, false, false},
                    KeyCase{"ControlF12SwitchesOn", KEYEVENT_KEYUP, kCtrl, 0x7B, false, false, true,
                            u"调试状态已开启", 1.0, false, false},
                    KeyCase{"ControlF12SwitchesOff", KEYEVENT_KEYUP, kCtrl, 0x7B, false, true, true,
                            u"调试状态已关闭", 1.0, false, false},
                    KeyCase{"ControlF12Down", KEYEVENT_KEYDOWN, kCtrl, 0x7B, false, false, false,
                            nullptr, 1.0, false, false},
                    KeyCase{"F12WithoutDebug", KEYEVENT_KEYUP, 0, 0x7B, false, false, false,
                            nullptr, 1.0, false, false},
                    KeyCase{"F12InDebug", KEYEVENT_KEYUP, 0, 0x7B, false, true, true, nullptr, 1.0,
                            false, true},
                    KeyCase{"F10InDebug", KEYEVENT_KEYUP, 0, 0x79, false, true, true, nullptr, 1.0,
                            true, false},
                    KeyCase{"ShiftF10InDebug", KEYEVENT_KEYUP, kShift, 0x79, false, true, true,
                            nullptr, 1.0, true, false},
                    KeyCase{"F10WithoutDebug", KEYEVENT_KEYUP, 0, 0x79, false, false, false,
                            nullptr, 1.0, false, false},
                    KeyCase{"ShiftNumPadPlus", KEYEVENT_KEYUP, kShift, 0x6B, false, false, true,
                            nullptr, 1.5, false, false},
                    KeyCase{"ControlMinus", KEYEVENT_KEYUP, kCtrl, 0xBD, false, false, true,
                            nullptr, 0.5, false, false},
                    KeyCase{"CapsLockZero", KEYEVENT_KEYUP, kCaps, 0x30, false, false, true,
                            nullptr, 0.0, false, false},
                    KeyCase{"ZeroAlone", KEYEVENT_KEYUP, 0, 0x30, false, false, false, nullptr, 1.0,
                            false, false},
                    KeyCase{"ShiftPlusDown", KEYEVENT_KEYDOWN, kShift, 0x6B, false, false, false,
                            nullptr, 1.0, false, false}),
    testsupport::CaseName<KeyCase>);

TEST_F(ClientEventsTest, ConsoleMessagesAreAppendedToTheLog) {
  createMainWindow();
  client_->setMainWindow(window_);
  CefRefPtr<CefBrowser> browser = bareBrowser();
  // The log already holds a line ending in "\n", so the expectation shows the handler appends
  // after it instead of truncating.
  const std::string log = folder_.write("console.log", "earlier\n");

  // The handler answers false for each message, which in CEF's console callback leaves the
  // engine's own output in place.
  EXPECT_FALSE(platform::RunConsoleMessage(browser, u"m", u"s", 7));
  EXPECT_FALSE(platform::RunConsoleMessage(browser, u"中", u"http://brevalle.local/a.js", 12));
  platform::RunUntilIdle();
  // Each entry is Message, Source and Line, then a dashed rule, all ending in "\r\n". The wide
  // message text is converted to multibyte bytes in the log.
  EXPECT_EQ(FileText(log),
            "earlier\nMessage: m\r\nSource: s\r\nLine: 7\r\n-----------------------\r\n"
            "Message: \xE4\xB8\xAD\r\nSource: http://brevalle.local/a.js\r\nLine: 12\r\n"
            "-----------------------\r\n");
  // Counts only the console command among the main window's messages, so other traffic to the
  // window does not disturb the count.
  int consoleCommands = 0;
  for (const WindowMessage& m : MainWindowMessages()) {
    if (m.message == platform::WM_COMMAND && m.wParam == kConsoleMessageCommand) ++consoleCommands;
  }
  EXPECT_EQ(consoleCommands, 1) << "only the first message of the run is announced";
}

// The log path is a folder, so the append cannot open it. The call still answers false, and the
// test checks nothing else.
TEST_F(ClientEventsTest, AConsoleLogThatIsAFolderLosesTheMessage) {
  std::filesystem::create_directories(folder_.file("console.log"));
  EXPECT_FALSE(platform::RunConsoleMessage(bareBrowser(), u"m", u"s", 1));
}

TEST_F(ClientEventsTest, DownloadsGoToTheDocumentsFolderThroughTheDialog) {
  createMainWindow();
  client_->setMainWindow(window_);
  testsupport::TempDir documents;
  // The previous value is kept so it can be restored at the end. The client builds the proposed
  // save path from this variable, as the expected paths inside documents show.
  const char* before = getenv("XDG_DOCUMENTS_DIR");
  const std::string saved = before != nullptr ? before : "";
  setenv("XDG_DOCUMENTS_DIR", documents.path().c_str(), 1);
  CefRefPtr<CefBrowser> browser = bareBrowser();

  const platform::DownloadStartAnswer start = platform::RunBeforeDownload(browser, u"paper.pdf");
  EXPECT_TRUE(start.continued);
  EXPECT_TRUE(start.showDialog);
  // The proposed path is the documents folder joined with the suggested name, then widened through
  // the ANSI conversion.
  EXPECT_EQ(start.downloadPath, core::AnsiToWide(documents.file("paper.pdf")));
  // A name with folders proposes only its file name, inside the documents folder.
  EXPECT_EQ(platform::RunBeforeDownload(browser, u"../../etc/passwd").downloadPath,
            core::AnsiToWide(documents.file("passwd")));

  // Of the three updates, only the one with the second flag set records its path. An update with
  // only the first or only the third flag set leaves the last file empty.
  EXPECT_FALSE(platform::RunDownloadUpdated(browser, {true, false, false, u"/tmp/part"}));
  EXPECT_FALSE(platform::RunDownloadUpdated(browser, {false, false, true, u"/tmp/cancel"}));
  EXPECT_EQ(client_->getLastDownloadFile(), "");
  EXPECT_FALSE(platform::RunDownloadUpdated(browser, {false, true, false, u"/tmp/paper.pdf"}));
  // The completed file is recorded once queued work runs, and the main window's last message is
  // the download-done command.
  platform::RunUntilIdle();
  EXPECT_EQ(client_->getLastDownloadFile(), "/tmp/paper.pdf");
  ASSERT_FALSE(MainWindowMessages().empty());
  EXPECT_EQ(MainWindowMessages().back().wParam, kDownloadDoneCommand);
  // Restores the variable so later tests see the environment as it was before this one.
  if (before != nullptr) {
    setenv("XDG_DOCUMENTS_DIR", saved.c_str(), 1);
  } else {
    unsetenv("XDG_DOCUMENTS_DIR");
  }
}

TEST_F(ClientEventsTest, DialogsDragsAndPermissions) {
  CefRefPtr<CefBrowser> browser = bareBrowser();
  testsupport::MessageBoxScript boxes;
  // "中" is in the ANSI code page, "한" is not and becomes "?".
  const platform::DialogAnswer alert =
      platform::RunJSDialog(browser, u"http://brevalle.local/", JSDIALOGTYPE_ALERT, u"中한", u"");
  // handled stays false while suppressMessage is true, so the engine shows no dialog of its own
  // and the client's box is the only one.
  EXPECT_FALSE(alert.handled);
  EXPECT_TRUE(alert.suppressMessage);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  // The text makes a round trip through the ANSI code page, so each character it cannot represent
  // comes back as "?".
  EXPECT_EQ(boxes.boxes()[0].text, u"中?");
  EXPECT_EQ(boxes.boxes()[0].caption, u"信息提示");
  EXPECT_EQ(boxes.boxes()[0].type, platform::MB_OK | platform::MB_ICONWARNING);
  EXPECT_EQ(boxes.boxes()[0].owner, nullptr);
  // Confirm and prompt are suppressed without continuing and without any box, so the page's call
  // gets no positive answer.
  for (CefJSDialogType type : {JSDIALOGTYPE_CONFIRM, JSDIALOGTYPE_PROMPT}) {
    const platform::DialogAnswer answer =
        platform::RunJSDialog(browser, u"http://brevalle.local/", type, u"sure?", u"x");
    EXPECT_FALSE(answer.handled);
    EXPECT_TRUE(answer.suppressMessage);
    EXPECT_FALSE(answer.continued);
  }
  EXPECT_EQ(boxes.boxes().size(), 1u) << "confirm and prompt show nothing";

  CefRefPtr<CefDragData> files = CefDragData::Create();
  files->AddFile(u"/tmp/a.txt");
  // A drag carrying files gets true, which in CEF's drag callback cancels the drag. A link drag
  // gets false and keeps the default behavior.
  EXPECT_TRUE(platform::RunDragEnter(browser, files, DRAG_OPERATION_EVERY));
  CefRefPtr<CefDragData> link = CefDragData::Create();
  link->SetLinkURL(u"http://x/");
  EXPECT_FALSE(platform::RunDragEnter(browser, link, DRAG_OPERATION_EVERY));

  // The limit is 20971520 bytes (20 × 1024 × 1024): a request of exactly that size is allowed, and
  // one byte more is refused. Both requests count as handled.
  const platform::QuotaAnswer fits = platform::RunQuotaRequest(browser, u"http://x/", 20971520);
  EXPECT_TRUE(fits.handled);
  EXPECT_EQ(fits.allowed, std::optional<bool>(true));
  const platform::QuotaAnswer over = platform::RunQuotaRequest(browser, u"http://x/", 20971521);
  EXPECT_TRUE(over.handled);
  EXPECT_EQ(over.allowed, std::optional<bool>(false));
  // Geolocation requests are granted.
  EXPECT_EQ(platform::RunGeolocationRequest(browser, u"http://x/", 3), std::optional<bool>(true));
}

TEST_F(ClientEventsTest, ALoadErrorShowsTheRenderedErrorPageUnderTheFailedAddress) {
  std::vector<std::pair<std::string, std::string>> rendered;
  // The renderer records each call. It returns empty text for any template path containing "sso"
  // and fixed multibyte bytes otherwise, so the two frames' pages can be told apart.
  client_->setErrorPageRenderer([&](const std::string& path, const std::string& query) {
    rendered.emplace_back(path, query);
    return path.find("sso") != std::string::npos ? std::string("") : "page \xD6\xD0";
  });
  // Both templates exist, so only the frame decides which one is used.
  folder_.write("webteacher/load_error.tpl", "t");
  folder_.write("webteacher/load_error_sso.tpl", "t");
  CefRefPtr<CefBrowser> browser = bareBrowser();
  CefRefPtr<CefFrame> main = browser->GetMainFrame();

  // An aborted load neither renders nor loads anything.
  client_->OnLoadError(browser, main, ERR_ABORTED, u"aborted", u"http://h/a");
  EXPECT_FALSE(lastLoaded(main));

  client_->OnLoadError(browser, main, ERR_NAME_NOT_RESOLVED, u"Name not resolved", u"http://h/中");
  ASSERT_EQ(rendered.size(), 1u);
  EXPECT_EQ(rendered[0].first, folder_.file("webteacher/load_error.tpl"));
  // "http://h/中" in CP936 and "Name not resolved", each in Base64.
  EXPECT_EQ(rendered[0].second,
            "failedUrl=aHR0cDovL2gv1tA=&errorCode=-105&errorText=TmFtZSBub3QgcmVzb2x2ZWQ=");
  ASSERT_TRUE(lastLoaded(main));
  // The renderer's bytes are widened through the ANSI code page before loading.
  EXPECT_EQ(lastLoaded(main)->content, u"page 中");
  // The page is loaded under the failed address, so that address stays shown.
  EXPECT_EQ(lastLoaded(main)->url, u"http://h/中");

  // The single-sign-on frame renders its own template; an empty rendering is an empty page.
  CefRefPtr<CefFrame> sso = platform::CreateChildFrame(browser, u"popup_boxsso_ifm");
  client_->OnLoadError(browser, sso, ERR_CONNECTION_REFUSED, u"refused", u"https://s/x");
  ASSERT_EQ(rendered.size(), 2u);
  EXPECT_EQ(rendered[1].first, folder_.file("webteacher/load_error_sso.tpl"));
  ASSERT_TRUE(lastLoaded(sso));
  EXPECT_EQ(lastLoaded(sso)->content, u"");
  EXPECT_EQ(lastLoaded(sso)->url, u"https://s/x");
}

TEST_F(ClientEventsTest, ThePlainErrorTextInDebugModeWithoutTemplateOrAddress) {
  int renders = 0;
  client_->setErrorPageRenderer([&](const std::string&, const std::string&) {
    ++renders;
    return std::string("page");
  });
  CefRefPtr<CefBrowser> browser = bareBrowser();
  CefRefPtr<CefFrame> main = browser->GetMainFrame();
  // The address and error text are HTML-escaped: "&" becomes "&amp;", "<" and ">" become "&lt;"
  // and "&gt;", and a double quote becomes "&quot;", as the second expectation shows.
  const std::u16string plain =
      u"<html><body><h2>Failed to load URL http://h/a?x=1&amp;y=&lt;b&gt; with error Name not "
      u"resolved (-105).</h2></body></html>";

  // No template.
  client_->OnLoadError(browser, main, ERR_NAME_NOT_RESOLVED, u"Name not resolved",
                       u"http://h/a?x=1&y=<b>");
  ASSERT_TRUE(lastLoaded(main));
  EXPECT_EQ(lastLoaded(main)->content, plain);
  EXPECT_EQ(lastLoaded(main)->url, u"http://h/a?x=1&y=<b>");

  // With a template present, debug mode still forces the plain page.
  folder_.write("webteacher/load_error.tpl", "t");
  engine_.debugMode = true;
  client_->OnLoadError(browser, main, ERR_NAME_NOT_RESOLVED, u"Name not resolved",
                       u"http://h/a?x=1&y=<b>");
  EXPECT_EQ(lastLoaded(main)->content, plain);
  engine_.debugMode = false;
  // An empty failed address also gives the plain page, leaving two spaces where the address would
  // be, with ERR_FAILED shown as -2.
  client_->OnLoadError(browser, main, ERR_FAILED, u"\"quoted\"", u"");
  EXPECT_EQ(lastLoaded(main)->content,
            FromUtf8("<html><body><h2>Failed to load URL  with error &quot;quoted&quot; "
                     "(-2).</h2></body></html>"));
  // None of the three errors reached the renderer.
  EXPECT_EQ(renders, 0);
}

TEST_F(ClientEventsTest, AnEndedRendererBringsTheStartPageBack) {
  folder_.write("webteacher/login.html", "<html></html>");
  CefRefPtr<CefBrowser> browser = bareBrowser();
  CefRefPtr<CefFrame> main = browser->GetMainFrame();
  const std::u16string start = core::AnsiToWide(client_->getStartUrl());
  struct Case {
    const char16_t* shown;
    bool reloads;
  };
  // A page other than the login page reloads the start address. An address matching the login page
  // is left alone even when its case differs or it carries a query.
  for (const Case& c : {Case{u"http://brevalle.local/webteacher/index.html", true},
                        Case{u"HTTP://Brevalle.Local/WebTeacher/Login.html?x=1", false},
                        Case{u"http://brevalle.local/webteacher/login.html", false}}) {
    // Loading empty content at the case's address makes that address the frame's current one.
    main->LoadString(u"", c.shown);
    platform::RunUntilIdle();
    platform::TerminateRenderProcess(browser, TS_PROCESS_CRASHED);
    platform::RunUntilIdle();
    const platform::FrameRecord record = platform::InspectFrame(main);
    // The frame's address after the crash shows whether the start page was loaded again.
    EXPECT_EQ(record.url, c.reloads ? start : std::u16string(c.shown));
  }
}

}  // namespace
}  // namespace shell
