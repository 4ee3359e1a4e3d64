/*
 * Drives ZoomLevelHandler through the test client and checks each outcome in four places: the
 * answer's name, its ok flag, its level, and the browser's zoom level afterwards. Requests go out
 * from the page, and the answers are caught by a recorder of messages sent to the renderer. The
 * table test runs its rows in order on one browser, so each row starts at the level the row before
 * it left. The other tests call the handler or ModifyZoom directly, some from the file or IO
 * thread, and run the queues until idle before checking that the change landed on UI.
 */
#include "shell/zoom_level_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine_test_controls.h"
#include "shell/client_test_fixture.h"

namespace shell {
namespace {

class ZoomLevelHandlerTest : public ClientTest {
 protected:
  // Sends request from the page and answers the one answer it got: its name, then ok and level.
  struct Answer {
    std::u16string name;
    bool ok = false;
    double level = -100.0;
  };
  // Collects every message the recorder saw while the request was handled, so the caller's size
  // check catches both a missing answer and a second one. Each message must be for this browser
  // and carry exactly a bool and then a double, because that is the answer's layout.
  std::vector<Answer> ask(const CefRefPtr<CefProcessMessage>& request) {
    platform::RendererMessageRecorder recorder;
    sendFromPage(browser_, request);
    std::vector<Answer> answers;
    for (const platform::RendererMessageRecorder::Message& m : recorder.messages()) {
      EXPECT_EQ(m.browserId, browser_->GetIdentifier());
      EXPECT_EQ(m.arguments->GetSize(), 2u);
      EXPECT_EQ(m.arguments->GetType(0), VTYPE_BOOL);
      EXPECT_EQ(m.arguments->GetType(1), VTYPE_DOUBLE);
      answers.push_back({m.name, m.arguments->GetBool(0), m.arguments->GetDouble(1)});
    }
    return answers;
  }

  // Each test gets its own browser; the table rows assume it starts at the normal size, level 0.
  CefRefPtr<CefBrowser> browser_ = bareBrowser();
};

// One request after the other on the same browser, starting at the normal size.
struct ZoomStep {
  const char* what;
  CefRefPtr<CefProcessMessage> request;
  bool ok;
  double answeredLevel;
  double levelAfter;
};

TEST_F(ZoomLevelHandlerTest, AnswersEachRequestUnderItsOwnName) {
  const std::u16string get = u"JsExt.GetZoomLevel#7d0c6a52-2b1e-4c07-9b55-0d1f3e2a4b61";
  const std::u16string set = u"JsExt.SetZoomLevel#e3a1f8c4-6d2b-4e90-8a7f-5c4b3d2e1f00";
  // Rows share one level: two steps up from 0 give 2 × 0.5 = 1.0, one step down gives 0.5, the
  // rejected rows answer [false, 0.0] and leave 0.5, and −3 steps take 0.5 to 0.5 − 1.5 = −1.0. A
  // suffix after the name, the bare name and a name running on all reach the same route.
  const ZoomStep steps[] = {
      {"get at normal size", MakeMessage(get), true, 0.0, 0.0},
      {"two steps up", MakeMessage(set, {2}), true, 1.0, 1.0},
      {"one step down", MakeMessage(set, {-1}), true, 0.5, 0.5},
      {"set with a text", MakeMessage(set, {std::u16string(u"2")}), false, 0.0, 0.5},
      {"set with a double", MakeMessage(set, {1.0}), false, 0.0, 0.5},
      {"set with two integers", MakeMessage(set, {1, 1}), false, 0.0, 0.5},
      {"set without arguments", MakeMessage(set), false, 0.0, 0.5},
      {"get with an argument", MakeMessage(get, {1}), false, 0.0, 0.5},
      {"get by the bare name", MakeMessage(u"JsExt.GetZoomLevel"), true, 0.5, 0.5},
      {"set by a name running on", MakeMessage(u"JsExt.SetZoomLevelNow", {-3}), true, -1.0, -1.0},
  };
  for (const ZoomStep& step : steps) {
    SCOPED_TRACE(step.what);
    const std::vector<Answer> answers = ask(step.request);
    // Even a rejected request gets exactly one answer, under its own name.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].name, step.request->GetName());
    EXPECT_EQ(answers[0].ok, step.ok);
    EXPECT_DOUBLE_EQ(answers[0].level, step.answeredLevel);
    EXPECT_DOUBLE_EQ(browser_->GetHost()->GetZoomLevel(), step.levelAfter);
  }
}

TEST_F(ZoomLevelHandlerTest, ABodyCalledOffTheUiThreadChangesTheZoomOnUi) {
  CefRefPtr<ZoomLevelHandler> handler(new ZoomLevelHandler);
  platform::RendererMessageRecorder recorder;
  CefRefPtr<CefProcessMessage> request = MakeMessage(u"JsExt.SetZoomLevel#1", {2});
  // Calls the body directly on the file thread; the set is carried over to UI, so the level is
  // still 0 until the UI queue runs, and afterwards it is 2 × 0.5 = 1.0.
  ASSERT_TRUE(platform::RunOnThreadAndWait(
      TID_FILE, [&] { handler->onSetZoomLevel(client_.get(), browser_, PID_RENDERER, request); }));
  EXPECT_DOUBLE_EQ(browser_->GetHost()->GetZoomLevel(), 0.0);  // UI has not run yet
  platform::RunUntilIdle();
  EXPECT_DOUBLE_EQ(browser_->GetHost()->GetZoomLevel(), 1.0);
  ASSERT_TRUE(recorder.waitFor(u"JsExt.SetZoomLevel#1", 1));
  EXPECT_DOUBLE_EQ(recorder.messages()[0].arguments->GetDouble(1), 1.0);
}

TEST_F(ZoomLevelHandlerTest, WithoutABrowserNothingIsAnswered) {
  CefRefPtr<ZoomLevelHandler> handler(new ZoomLevelHandler);
  platform::RendererMessageRecorder recorder;
  // With a null browser the routed names still count as handled (true), yet even after the queues
  // are idle nothing has been sent.
  EXPECT_TRUE(handler->OnProcessMessageReceived(client_.get(), nullptr, PID_RENDERER,
                                                MakeMessage(u"JsExt.GetZoomLevel")));
  EXPECT_TRUE(handler->OnProcessMessageReceived(
      client_.get(), nullptr, PID_RENDERER,
      MakeMessage(u"JsExt.SetZoomLevel", {std::u16string(u"x")})));
  platform::RunUntilIdle();
  EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(ZoomLevelHandlerTest, ModifyZoomStepsAndResets) {
  struct Case {
    int steps;
    double level;
  };
  // The cases share one level, in order: 0 + 0.5 = 0.5, then 1.0, then 1.0 − 1.5 = −0.5, then
  // steps 0 resets to 0, and a second reset stays at 0.
  for (const Case& c : {Case{1, 0.5}, Case{1, 1.0}, Case{-3, -0.5}, Case{0, 0.0}, Case{0, 0.0}}) {
    EXPECT_DOUBLE_EQ(ModifyZoom(browser_, c.steps), c.level);
    EXPECT_DOUBLE_EQ(browser_->GetHost()->GetZoomLevel(), c.level);
  }
  // Without a browser the answer is 0 and nothing changes.
  EXPECT_DOUBLE_EQ(ModifyZoom(nullptr, 1), 0.0);
}

TEST_F(ZoomLevelHandlerTest, ModifyZoomOffTheUiThreadAnswersZeroAndStepsOnUi) {
  double answered = -1.0;
  // Off UI the call answers 0 at once; the two steps reach the level, 1.0, only once the UI queue
  // has run.
  ASSERT_TRUE(platform::RunOnThreadAndWait(TID_IO, [&] { answered = ModifyZoom(browser_, 2); }));
  EXPECT_DOUBLE_EQ(answered, 0.0);
  platform::RunUntilIdle();
  EXPECT_DOUBLE_EQ(browser_->GetHost()->GetZoomLevel(), 1.0);
}

}  // namespace
}  // namespace shell
