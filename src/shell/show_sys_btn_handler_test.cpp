/*
 * Checks the handler of the page's request to show or hide the system buttons. A single boolean
 * argument makes it post the matching WM_COMMAND to the main window and answer the renderer with
 * one boolean under the request's own name. Any other argument list gets neither a command nor an
 * answer, and without a main window the answer is false. The work also waits for the FILE thread.
 */
#include "shell/show_sys_btn_handler.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/engine_test_controls.h"
#include "shell/client_test_fixture.h"
#include "tests/support/job_gate.h"

namespace shell {
namespace {

constexpr char16_t kRequest[] = u"JsExt.ShowSysBtn#0b9e7c12-3f4a-4d58-a6b2-9e8f7d6c5b4a";

class ShowSysBtnHandlerTest : public ClientTest {
 protected:
  // The WM_COMMAND ids the main window received.
  static std::vector<platform::WPARAM> commands() {
    // Keeps only WM_COMMAND ids, in arrival order, so other messages the window receives do not
    // disturb the comparison.
    std::vector<platform::WPARAM> ids;
    for (const WindowMessage& m : MainWindowMessages()) {
      if (m.message == platform::WM_COMMAND) ids.push_back(m.wParam);
    }
    return ids;
  }

  CefRefPtr<CefBrowser> browser_ = bareBrowser();
};

struct ShowCase {
  const char* what;
  CefRefPtr<CefProcessMessage> request;
  std::vector<platform::WPARAM> commands;
  std::optional<bool> answer;  // nullopt: no answer at all
};

TEST_F(ShowSysBtnHandlerTest, PostsTheCommandOfItsArgumentAndAnswersUnderTheRequestsName) {
  client_->setMainWindow(createMainWindow());
  // The suffixed and the bare request names both work, and the answer copies whichever name came
  // in; an integer, no argument or two booleans are refused without any answer.
  const ShowCase cases[] = {
      {"show", MakeMessage(kRequest, {true}), {kShowSysButtonsCommand}, true},
      {"hide", MakeMessage(kRequest, {false}), {kHideSysButtonsCommand}, true},
      {"bare name", MakeMessage(u"JsExt.ShowSysBtn", {true}), {kShowSysButtonsCommand}, true},
      {"an integer", MakeMessage(kRequest, {1}), {}, std::nullopt},
      {"no argument", MakeMessage(kRequest), {}, std::nullopt},
      {"two booleans", MakeMessage(kRequest, {true, true}), {}, std::nullopt},
  };
  for (const ShowCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared per case so that a command posted by an earlier case is not counted again.
    MainWindowMessages().clear();
    platform::RendererMessageRecorder recorder;
    sendFromPage(browser_, c.request);
    EXPECT_EQ(commands(), c.commands);
    const auto answers = recorder.messages();
    // Asserted so that answers[0] below is read only when an answer exists.
    ASSERT_EQ(answers.size(), c.answer ? 1u : 0u);
    if (!c.answer) continue;
    EXPECT_EQ(answers[0].name, c.request->GetName());
    ASSERT_EQ(answers[0].arguments->GetSize(), 1u);
    EXPECT_EQ(answers[0].arguments->GetType(0), VTYPE_BOOL);
    EXPECT_EQ(answers[0].arguments->GetBool(0), *c.answer);
  }
}

TEST_F(ShowSysBtnHandlerTest, WithoutAMainWindowAnswersFalse) {
  platform::RendererMessageRecorder recorder;
  sendFromPage(browser_, MakeMessage(kRequest, {true}));
  ASSERT_EQ(recorder.messages().size(), 1u);
  EXPECT_FALSE(recorder.messages()[0].arguments->GetBool(0));
}

// The work waits for the FILE thread: while FILE is busy nothing is posted or answered.
TEST_F(ShowSysBtnHandlerTest, TheWorkRunsOnTheFileThread) {
  client_->setMainWindow(createMainWindow());
  testsupport::JobGate gate;
  // The task blocks the FILE thread at the gate; waiting until it has entered makes sure FILE is
  // busy before the request arrives.
  ASSERT_TRUE(PostTask(TID_FILE, [&gate] { gate.pass(); }));
  gate.waitEntered(1);
  platform::RendererMessageRecorder recorder;
  EXPECT_TRUE(
      client_->OnProcessMessageReceived(browser_, PID_RENDERER, MakeMessage(kRequest, {true})));
  // An answer sent by now would reach the renderer before this task does.
  ASSERT_TRUE(platform::RunOnThreadAndWait(TID_RENDERER, [] {}));
  EXPECT_TRUE(recorder.messages().empty());
  gate.open();
  // Opening the gate lets the queued work run, and RunUntilIdle drains it and its answer before
  // the checks.
  platform::RunUntilIdle();
  EXPECT_EQ(commands(), std::vector<platform::WPARAM>{kShowSysButtonsCommand});
  EXPECT_EQ(recorder.messages().size(), 1u);
}

}  // namespace
}  // namespace shell
