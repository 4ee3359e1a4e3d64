// "JsExt.Gorvane" through its handler: the arguments checked on UI, the outside evaluator's
// stand-in run on FILE for an installed unit, and the reply's JSON.

#include "speech/gorvane_handler.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include "core/evaluator_folder.h"
#include "core/files.h"
#include "core/text.h"
#include "platform/cef_thread.h"
#include "platform/code_page.h"
#include "platform/uuid.h"
#include "speech/speech_request_fixture.h"
#include "tests/support/handler_fixture.h"
#include "tests/support/job_gate.h"

namespace speech {
namespace {

// The members of the reply, in their order.
const char* const kReplyKeys[] = {
    "pa_r1",  "pa_r2",  "pa_r3",  "pa_err", "pb1_r1", "pb1_r2", "pb1_r3", "pb2_r1", "pb2_r2",
    "pb2_r3", "pb3_r1", "pb3_r2", "pb3_r3", "pb4_r1", "pb4_r2", "pb4_r3", "pb5_r1", "pb5_r2",
    "pb5_r3", "pb6_r1", "pb6_r2", "pb6_r3", "pb7_r1", "pb7_r2", "pb7_r3", "pb8_r1", "pb8_r2",
    "pb8_r3", "pc_x1",  "pc_x2",  "pc_x3",  "pc_x4",  "pc_x5",  "pc_x6",  "pc_x7",  "pc_x8",
    "pc_x9",  "pc_x10", "pc_xxx", "pc_r2",  "pc_r3",  "zz_x1",  "zz_x2",  "zz_x3",  "zz_x4",
    "zz_x5"};

// The reply's JSON with every value empty.
std::string EmptyReplyJson() {
  // Keys are joined with no spaces: the comma goes in only once json holds more than "{". That
  // gives {"pa_r1":"","pa_r2":"",...} over all 46 keys, and a malformed request's reply is
  // compared against this exact string.
  std::string json = "{";
  for (const char* key : kReplyKeys) json += std::string(json.size() > 1 ? "," : "") + "\"" +
                                             key + "\":\"\"";
  return json + "}";
}

std::u16string Wide(const std::string& utf8) {
  return platform::MultiByteToWide(platform::CodePage::kUtf8, utf8);
}

class GorvaneHandlerTest : public testsupport::HandlerFixture {
 protected:
  static constexpr int kUnitId = 31;
  static constexpr int kUnitType = 12;

  GorvaneHandlerTest() {
    RegisterGorvaneHandler(delegates());
    std::filesystem::create_directories(evaluatorFolder());
    std::filesystem::copy_file(BREVALLE_GORVANE_STAND_IN, evaluatorFolder() + "/Gorvane.exe");
    programFolder_.write("gorvane/blank.wav", "");
    core::PrepareEvaluatorFolder(programFolder_.path());
    programFolder_.write(packageFile("extra.xml"), "extra\n");
  }

  std::string evaluatorFolder() const { return programFolder_.file("gorvane"); }
  static std::string packageFile(const std::string& name) {
    // The unit type comes before the unit id, so packageFile("task.txt") is
    // "unit_zip_dl/12/31/task.txt".
    return "unit_zip_dl/" + std::to_string(kUnitType) + "/" + std::to_string(kUnitId) + "/" + name;
  }

  // A recording saved in "temp"; answers its id.
  std::u16string recording() {
    // The id is a fresh UUID, so it passes the handler's UUID check. The file itself is empty.
    const std::string id = platform::NewUuidText();
    programFolder_.write("temp/" + id + ".wav", "");
    return Wide(id);
  }

  // A request for the installed unit: time-out, the two task files, then ten answers.
  static std::vector<PageArgument> request(int timeout, const std::u16string& evaluationFile,
                                           const std::vector<std::u16string>& ids) {
    // The argument order is time-out, unit id, unit type, extra task file, evaluation task file,
    // then the answers. With ten ids that makes fifteen arguments, and answer slot k sits at
    // argument 5 + k.
    std::vector<PageArgument> arguments = {timeout, kUnitId, kUnitType, u"extra.xml",
                                           evaluationFile};
    for (const std::u16string& answer : ids) arguments.push_back(answer);
    return arguments;
  }

  void offer(const std::string& name, const std::vector<PageArgument>& arguments) {
    // True only says the route took the message. The reply comes later through the recorder.
    EXPECT_TRUE(client_->OnProcessMessageReceived(browser_, PID_RENDERER,
                                                  PageRequest(Wide(name), arguments)));
  }

  // The folders the evaluator folder holds (job folders).
  std::vector<std::string> jobFolders() const {
    std::vector<std::string> folders;
    // Only folders are counted, since each prepared job adds exactly one folder, named after its
    // UUID.
    for (const core::FolderEntry& entry : core::ListFolder(evaluatorFolder())) {
      if (entry.isFolder) folders.push_back(entry.name);
    }
    return folders;
  }
};

// A name is routed when it equals the group name or continues it after "#". An empty argument list
// is still claimed, and it is answered as malformed.
TEST_F(GorvaneHandlerTest, TakesItsGroupNameAndNamesThatContinueWithAHash) {
  EXPECT_TRUE(client_->OnProcessMessageReceived(browser_, PID_RENDERER,
                                                PageRequest(u"JsExt.Gorvane#x", {})));
  EXPECT_FALSE(client_->OnProcessMessageReceived(browser_, PID_RENDERER,
                                                 PageRequest(u"JsExt.GorvaneX", {})));
}

// While FILE is busy, malformed requests are answered on UI; a well-formed one waits for FILE,
// runs the evaluator there and is answered with its 46 values.
TEST_F(GorvaneHandlerTest, MalformedRequestsAreAnsweredAtOnceAndTheEvaluatorRunsOnFile) {
  // FILE is held busy by a task waiting on the gate. A reply that arrives before the gate opens
  // must therefore have been sent from UI.
  testsupport::JobGate fileGate;
  PostTask(TID_FILE, [&fileGate] { fileGate.pass(); });
  fileGate.waitEntered(1);

  programFolder_.write(packageFile("task.txt"), "ok23\n");
  const std::vector<std::u16string> ids = {recording(), u"", recording(), recording(),
                                               recording(), recording(), u"", recording(),
                                               recording(), recording()};
  // The three malformed variants have fourteen arguments, sixteen arguments, and text where the
  // integer unit id belongs (index 1).
  std::vector<PageArgument> fourteen = request(0, u"task.txt", ids);
  fourteen.pop_back();
  std::vector<PageArgument> sixteen = request(0, u"task.txt", ids);
  sixteen.push_back(u"");
  std::vector<PageArgument> textForInt = request(0, u"task.txt", ids);
  textForInt[1] = u"31";
  std::vector<std::string> expected;
  for (const auto& [name, arguments] :
       std::vector<std::pair<std::string, std::vector<PageArgument>>>{
           {"JsExt.Gorvane#1", fourteen}, {"JsExt.Gorvane#2", sixteen},
           {"JsExt.Gorvane#3", textForInt}}) {
    SCOPED_TRACE(name);
    offer(name, arguments);
    // Waiting for each reply while FILE is still blocked shows that the malformed request never
    // needed FILE.
    EXPECT_TRUE(recorder_.waitFor(Wide(name), 1));
    expected.push_back(name + " [false, \"" + EmptyReplyJson() + "\"]");
  }
  const std::string name = "JsExt.Gorvane#" + platform::NewUuidText();
  offer(name, request(0, u"task.txt", ids));
  // Only the three malformed replies exist at this point, and there is no job folder. The
  // well-formed request is still queued behind the gate.
  EXPECT_EQ(answerTexts(), expected);
  EXPECT_TRUE(jobFolders().empty());

  fileGate.open();
  platform::RunUntilIdle();
  const std::vector<testsupport::HandlerAnswer> replies = answers();
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(replies[3].name, name);
  EXPECT_TRUE(replies[3].arguments->GetBool(0));

  // Every member in order, each a string; the values as the evaluator printed them, in UTF-8.
  const std::string json =
      platform::WideToMultiByte(platform::CodePage::kUtf8, replies[3].arguments->GetString(1));
  rapidjson::Document document;
  ASSERT_FALSE(document.Parse(json.c_str()).HasParseError()) << json;
  ASSERT_TRUE(document.IsObject());
  ASSERT_EQ(document.MemberCount(), std::size(kReplyKeys));
  size_t index = 0;
  // Members are walked in document order, which checks the key order as well as the key names.
  for (const auto& member : document.GetObject()) {
    EXPECT_STREQ(member.name.GetString(), kReplyKeys[index]);
    ASSERT_TRUE(member.value.IsString());
    EXPECT_GT(member.value.GetStringLength(), 0u) << kReplyKeys[index];
    ++index;
  }
  // The last character's second byte in the evaluator's code page is "\".
  EXPECT_STREQ(document["pa_err"].GetString(), "apple, 嘰");
  EXPECT_STREQ(document["pb3_r2"].GetString(), "3.2");
  EXPECT_STREQ(document["pc_x1"].GetString(), "1");
  EXPECT_STREQ(document["zz_x1"].GetString(), "a");

  // Answers 6 and 11 empty: slots 2 and 7 are the blank recording.
  const std::vector<std::string> jobs = jobFolders();
  // Exactly one folder exists, from the single well-formed request. The malformed ones created
  // none.
  ASSERT_EQ(jobs.size(), 1u);
  std::string list;
  ASSERT_TRUE(core::ReadWholeFile(evaluatorFolder() + "/" + jobs[0] + "/testfiles.lst", &list));
  std::vector<std::string> lines;
  // Empty pieces are dropped, so the CR LF after the tenth line adds no eleventh entry.
  core::SplitString(lines, list, "\r\n", false);
  ASSERT_EQ(lines.size(), 10u);
  for (size_t slot = 0; slot < lines.size(); ++slot) {
    SCOPED_TRACE(slot);
    // Slots 1 and 6 received u"" in ids. Every other slot names its recording inside the job
    // folder, relative to the evaluator folder, even though the recording file is empty.
    if (slot == 1 || slot == 6) {
      EXPECT_EQ(lines[slot], "./blank.wav");
    } else {
      EXPECT_EQ(lines[slot], "./" + jobs[0] + "/" +
                                 platform::WideToMultiByte(platform::CodePage::kUtf8,
                                                           ids[slot]) +
                                 ".wav");
    }
  }
}

// What the evaluator leaves unread or unmatched decides the flag and the values.
TEST_F(GorvaneHandlerTest, TheFlagSaysWhetherTheEvaluatorPrintedAnEvaluation) {
  struct Case {
    const char* task;
    bool evaluated;
  };
  const Case cases[] = {{"blank23", true}, {"lines22", false}, {"silent", false}};
  std::vector<std::string> expected;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    const std::string file = std::string(c.task) + ".txt";
    programFolder_.write(packageFile(file), std::string(c.task) + "\n");
    const std::string name = "JsExt.Gorvane#" + std::to_string(++n);
    // Ten empty answers make every slot the blank recording, so no recording is copied. The
    // time-out is 30 seconds.
    sendFromPage(PageRequest(Wide(name), request(30, Wide(file), std::vector<std::u16string>(10))));
    expected.push_back(name + (c.evaluated ? " [true, \"" : " [false, \"") + EmptyReplyJson() +
                       "\"]");
  }
  EXPECT_EQ(answerTexts(), expected);
}

// Task paths stay below the unit's package folder and answers name recordings of "temp":
// otherwise nothing is copied or run.
TEST_F(GorvaneHandlerTest, PathsThatLeadOutOfTheirFoldersRunNothing) {
  programFolder_.write(packageFile("task.txt"), "ok23\n");
  programFolder_.write("unit_zip_dl/x", "ok23\n");
  std::vector<std::u16string> ids(10);
  // Answer 4 leads out of "temp" and is not a UUID.
  ids[3] = u"../../etc/passwd";
  struct Case {
    const char* name;
    std::vector<PageArgument> arguments;
  };
  std::vector<PageArgument> extraOutside = request(0, u"task.txt", std::vector<std::u16string>(10));
  // Index 3 is the extra task file, so this case differs from a valid request only in that path.
  extraOutside[3] = u"../../../x";
  const Case cases[] = {
      {"JsExt.Gorvane#1", request(0, u"../x", std::vector<std::u16string>(10))},
      {"JsExt.Gorvane#2", request(0, u"..\\..\\..\\x", std::vector<std::u16string>(10))},
      {"JsExt.Gorvane#3", extraOutside},
      {"JsExt.Gorvane#4", request(0, u"task.txt", ids)},
      {"JsExt.Gorvane#5", request(0, u"/etc/passwd", std::vector<std::u16string>(10))},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sendFromPage(PageRequest(Wide(c.name), c.arguments));
    expected.push_back(std::string(c.name) + " [false, \"" + EmptyReplyJson() + "\"]");
  }
  EXPECT_EQ(answerTexts(), expected);
  // No job folder and no copied task.txt means these requests were stopped before prepare(). That
  // holds even in case 4, whose task files are both valid.
  EXPECT_TRUE(jobFolders().empty());
  EXPECT_FALSE(core::PathExists(evaluatorFolder() + "/task.txt"));
}

}  // namespace
}  // namespace speech
