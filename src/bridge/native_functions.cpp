/*
 * Exposes the engine and the message app to page scripts as one fixed table of named natives. Each
 * entry lists its parameter names and kinds, an argument-count rule, the kind of answer and a
 * handler; the handler reads its arguments through NativeCall, converting texts to UTF-8 or to the
 * ANSI code page, calls the engine or app, and leaves the result with one of the answer methods.
 * The table is built once, FindNativeFunction looks entries up by name through a map of pointers
 * into it, and HasKind tells whether a page value fits a parameter kind. ExtensionSource turns the
 * same table into the script that defines the app.<name> wrappers, so a native's name and
 * parameter list are declared in one place.
 */
#include "bridge/native_functions.h"

#include <cmath>
#include <cstring>
#include <map>

#include "bridge/process_app.h"
#include "core/codecs.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "platform/code_page.h"
#include "platform/uuid.h"

namespace bridge {

namespace {

using K = ArgKind;

// Texts answered in UTF-8 are widened through the UTF-8 code page before they reach the page.
std::u16string Utf8ToWide(const std::string& utf8) {
  return platform::MultiByteToWide(platform::CodePage::kUtf8, utf8);
}

// Page strings read as kTextU pass through here to reach the engine as UTF-8.
std::string WideToUtf8(const std::u16string& text) {
  return platform::WideToMultiByte(platform::CodePage::kUtf8, text);
}

// The eight leading parameters of the three result savers.
std::vector<NativeParam> ScoreParams() {
  // The order is the argument order: the savers read index 0 as UTF-8 text, index 5 as a number
  // and the other six as ints.
  return {{"resultUuid", K::kTextU}, {"objId", K::kInt}, {"unitId", K::kInt}, {"unitType", K::kInt},
          {"actionType", K::kInt},   {"score", K::kNum}, {"state", K::kInt},  {"fileNo", K::kInt}};
}

std::vector<NativeParam> ScoreParamsWithSendData() {
  // sendData is appended as the ninth parameter, which the handlers read at index 8.
  std::vector<NativeParam> params = ScoreParams();
  params.push_back({"sendData", K::kTextU});
  return params;
}

// [handle, progress] of the two unit-download functions; extra is empty for the first form.
void DownloadUnitZipFile(NativeCall& c, const std::string& extra, size_t callbackIndex) {
  // Starts at 0 and is handed to the engine with the other arguments; whatever it holds afterwards
  // fills the answer's second slot.
  int progress = 0;
  CefRefPtr<CefV8Value> callback = c.valueArg(callbackIndex);
  // A page null, which kFnOrNull lets through, becomes an empty pointer so the engine is handed no
  // callback.
  if (callback->IsNull()) callback = nullptr;
  // Arguments 0 to 2 mean the same in both forms; the callback sits at 3, or at 4 when paras_ext
  // fills slot 3.
  const std::string handle = c.engine.downloadUnitZipFile(
      c.intArg(0), c.intArg(1), c.textAArg(2), extra, c.browserId(), c.context, callback, progress);
  CefRefPtr<CefV8Value> answer = CefV8Value::CreateArray(2);
  // The engine's handle is ANSI text and is widened before it goes into the array.
  answer->SetValue(0, CefV8Value::CreateString(core::AnsiToWide(handle)));
  answer->SetValue(1, CefV8Value::CreateInt(progress));
  c.answerValue(answer);
}

// The text up to its first zero byte.
std::string UpToZero(const std::vector<char>& buffer) {
  // strnlen is bounded by the buffer size, so a buffer with no zero byte yields all of it and
  // nothing past its end is read.
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

// Each entry holds the name, the parameters with their kinds, the count rule, the answer kind and
// the handler; the parameter names become the wrapper's parameters in ExtensionSource, and each
// handler reads its arguments by the same indexes as its parameter list.
std::vector<NativeFunction> BuildTable() {
  std::vector<NativeFunction> t = {
      {"sendMessage",
       {{"name", K::kTextU}, {"arguments", K::kUnchecked}},
       ArgCheck::kOneOrTwo,
       AnswerKind::kNone,
       [](NativeCall& c) {
         // The name is taken as the page's UTF-16 string without conversion, and an empty one ends
         // the call through raise before anything is sent.
         const std::u16string name = c.valueArg(0)->GetStringValue();
         if (name.empty()) return c.raise();
         // The second argument is passed only when the page gave two; with one, the app gets an
         // empty arguments value.
         c.app.sendMessage(c.context, name, c.argCount() == 2 ? c.valueArg(1) : nullptr);
       }},
      {"setMessageCallback",
       {{"name", K::kTextU}, {"callback", K::kFn}},
       ArgCheck::kExact,
       AnswerKind::kTextU,
       [](NativeCall& c) {
         // The callback is registered under the name for this browser's id, and the answer is the
         // app's text for that registration.
         c.answerTextU(
             c.app.setMessageCallback(c.textUArg(0), c.browserId(), c.context, c.valueArg(1)));
       }},
      {"removeMessageCallback",
       {{"name", K::kTextU}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) {
         // Only the name and the browser id are passed; the callback itself is not needed for
         // removal.
         c.answerBool(c.app.removeMessageCallback(c.textUArg(0), c.browserId()));
       }},
      {"isNetOnLine",
       {},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.isNetOnLine()); }},
      {"hasNewVersion",
       {},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.hasNewVersion()); }},
      {"userLogout",
       {},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.userLogout()); }},
      {"getClientVersion",
       {},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) { c.answerTextA(c.engine.getClientVersion()); }},
      {"getLoginInfo",
       {},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) { c.answerTextA(c.engine.getLoginInfo()); }},
      {"getCurUserId",
       {},
       ArgCheck::kExact,
       AnswerKind::kInt,
       [](NativeCall& c) { c.answerInt(c.engine.getCurUserId()); }},
      {"getCurUserInfo",
       {},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) { c.answerTextA(c.engine.getCurUserInfo()); }},
      {"getCurUserOrderType",
       {},
       ArgCheck::kExact,
       AnswerKind::kInt,
       [](NativeCall& c) { c.answerInt(c.engine.getCurUserOrderType()); }},
      {"getCurUserMsg",
       {},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) { c.answerTextA(c.engine.getCurUserMsg()); }},
      {"getNewVersionInfo",
       {},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) { c.answerTextA(c.engine.getNewVersionInfo()); }},
      {"checkUpdateWithoutUi",
       {},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) {
         // Any result of the engine's call is ignored; the page always gets true.
         c.engine.checkUpdateWithoutUi();
         c.answerBool(true);
       }},
      {"setWndMin",
       {},
       ArgCheck::kExact,
       AnswerKind::kInt,
       [](NativeCall& c) { c.answerInt(c.engine.setWndMin()); }},
      {"setWndDestroy",
       {},
       ArgCheck::kExact,
       AnswerKind::kInt,
       [](NativeCall& c) { c.answerInt(c.engine.setWndDestroy()); }},
      {"showLoginWnd",
       {},
       ArgCheck::kExact,
       AnswerKind::kInt,
       [](NativeCall& c) { c.answerInt(c.engine.showLoginWnd()); }},
      {"showFullScreen",
       {},
       ArgCheck::kExact,
       AnswerKind::kInt,
       [](NativeCall& c) { c.answerInt(c.engine.showFullScreen()); }},
      {"getTaskListNum",
       {},
       ArgCheck::kExact,
       AnswerKind::kInt,
       [](NativeCall& c) { c.answerInt(c.engine.getTaskListNum()); }},
      {"getTaskHistoryListNum",
       {},
       ArgCheck::kExact,
       AnswerKind::kInt,
       [](NativeCall& c) { c.answerInt(c.engine.getTaskHistoryListNum()); }},
      // Declared without parameters, as the pages call it; it has nothing to count.
      {"getUserMsgNum",
       {},
       ArgCheck::kExact,
       AnswerKind::kInt,
       [](NativeCall& c) { c.answerInt(0); }},
      {"getPartAbcUnitInfo",
       {{"objId", K::kInt}, {"unitId", K::kInt}, {"unitType", K::kInt}, {"grade", K::kTextA}},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) {
         // Unit type 7 names a test: its unit id is the test's id.
         constexpr int kTestUnitType = 7;
         // The test form takes no unit type; objId, the id and the grade are passed as for any
         // other unit.
         c.answerTextA(
             c.intArg(2) == kTestUnitType
                 ? c.engine.getPartAbcTestUnitInfo(c.intArg(0), c.intArg(1), c.textAArg(3))
                 : c.engine.getPartAbcUnitInfo(c.intArg(0), c.intArg(1), c.intArg(2),
                                               c.textAArg(3)));
       }},
      {"setUserCurBook",
       {{"bookId", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.setUserCurBook(c.intArg(0))); }},
      {"getUserCurBook",
       {},
       ArgCheck::kExact,
       AnswerKind::kInt,
       [](NativeCall& c) { c.answerInt(c.engine.getUserCurBook()); }},
      {"setUserCurBookExt",
       {{"bookExtId", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.setUserCurBookExt(c.intArg(0))); }},
      {"getUserCurBookExt",
       {},
       ArgCheck::kExact,
       AnswerKind::kInt,
       [](NativeCall& c) { c.answerInt(c.engine.getUserCurBookExt()); }},
      {"setUserCurBookPhonics",
       {{"bookPhonicsId", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.setUserCurBookPhonics(c.intArg(0))); }},
      {"getUserCurBookPhonics",
       {},
       ArgCheck::kExact,
       AnswerKind::kInt,
       [](NativeCall& c) { c.answerInt(c.engine.getUserCurBookPhonics()); }},
      {"setUserCurBookExercise",
       {{"bookExerciseId", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.setUserCurBookExercise(c.intArg(0))); }},
      {"getUserCurBookExercise",
       {},
       ArgCheck::kExact,
       AnswerKind::kInt,
       [](NativeCall& c) { c.answerInt(c.engine.getUserCurBookExercise()); }},
      {"getUserModuleMaskByMId",
       {{"mId", K::kTextU}},
       ArgCheck::kExact,
       AnswerKind::kInt,
       [](NativeCall& c) { c.answerInt(c.engine.getUserModuleMaskByMId(c.textUArg(0))); }},
      {"isRealTimeEvalMode",
       {},
       ArgCheck::kNone,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.isRealTimeEvalMode()); }},
      {"createUuid",
       {},
       ArgCheck::kNone,
       AnswerKind::kTextU,
       [](NativeCall& c) { c.answerTextU(platform::NewUuidText()); }},
      {"saveIntegrationValue",
       {{"actionType", K::kInt},
        {"relationId", K::kInt},
        {"level", K::kInt},
        {"fraction", K::kNum}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) {
         // The fraction is the one kNum argument; the other three are ints.
         c.answerBool(
             c.engine.saveIntegrationValue(c.intArg(0), c.intArg(1), c.intArg(2), c.numArg(3)));
       }},
      {"saveEvalScore", ScoreParams(), ArgCheck::kExact, AnswerKind::kTextU,
       [](NativeCall& c) {
         // Indexes 0 to 7 follow ScoreParams: the UUID text, objId, unitId, unitType, actionType,
         // the score, the state and the file number.
         c.answerTextU(c.engine.saveEvalScore(c.textUArg(0), c.intArg(1), c.intArg(2), c.intArg(3),
                                              c.intArg(4), c.numArg(5), c.intArg(6), c.intArg(7)));
       }},
      {"saveEvalScoreEx", ScoreParamsWithSendData(), ArgCheck::kExact, AnswerKind::kTextU,
       [](NativeCall& c) {
         // Same reading as saveEvalScore, with sendData added at index 8 in UTF-8.
         c.answerTextU(c.engine.saveEvalScoreEx(c.textUArg(0), c.intArg(1), c.intArg(2),
                                                c.intArg(3), c.intArg(4), c.numArg(5), c.intArg(6),
                                                c.intArg(7), c.textUArg(8)));
       }},
      {"saveQytkScore", ScoreParamsWithSendData(), ArgCheck::kExact, AnswerKind::kTextU,
       [](NativeCall& c) {
         // Reads the same nine arguments as saveEvalScoreEx but hands them to the engine's Qytk
         // saver.
         c.answerTextU(c.engine.saveQytkScore(c.textUArg(0), c.intArg(1), c.intArg(2), c.intArg(3),
                                              c.intArg(4), c.numArg(5), c.intArg(6), c.intArg(7),
                                              c.textUArg(8)));
       }},
      {"submitTask",
       {{"taskId", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.submitTask(c.intArg(0))); }},
      {"submitActivityTask",
       {{"stageId", K::kInt}, {"resGroupId", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.submitActivityTask(c.intArg(0), c.intArg(1))); }},
      {"getNextUploadResultWav",
       {{"preFinishedResultWav", K::kTextU}},
       ArgCheck::kExact,
       AnswerKind::kTextU,
       [](NativeCall& c) { c.answerTextU(c.engine.getNextUploadResultWav(c.textUArg(0))); }},
      {"getNextUploadResultWavJson",
       {{"uploadId", K::kInt}, {"preFinishedResultWav", K::kTextU}},
       ArgCheck::kExact,
       AnswerKind::kTextU,
       [](NativeCall& c) {
         // The upload id comes first and the previous finished name, read as UTF-8, second.
         c.answerTextU(c.engine.getNextUploadResultWavJson(c.intArg(0), c.textUArg(1)));
       }},
      {"loadUnitTypeContentMap",
       {},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.loadUnitTypeContentMap()); }},
      {"isUnitZipFileReady",
       {{"unitType", K::kInt}, {"unitId", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.isUnitZipFileReady(c.intArg(0), c.intArg(1))); }},
      {"isDubbingFileReady",
       {{"mp3File", K::kTextU}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.isDubbingFileReady(c.textUArg(0))); }},
      {"downloadUnitZipFile",
       {{"unitType", K::kInt},
        {"unitId", K::kInt},
        {"remotePath", K::kTextA},
        {"callback", K::kFnOrNull}},
       ArgCheck::kExact,
       AnswerKind::kArray,
       [](NativeCall& c) { DownloadUnitZipFile(c, std::string(), 3); }},
      {"downloadUnitZipFileEx",
       {{"unitType", K::kInt},
        {"unitId", K::kInt},
        {"remotePath", K::kTextA},
        {"paras_ext", K::kTextA},
        {"callback", K::kFnOrNull}},
       ArgCheck::kExact,
       AnswerKind::kArray,
       [](NativeCall& c) { DownloadUnitZipFile(c, c.textAArg(3), 4); }},
      {"RemoveAllUzfDownloadCallback",
       {},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.RemoveAllUzfDownloadCallback(c.context)); }},
      {"RemoveUzfDownloadCallback",
       {{"unitType", K::kInt}, {"unitId", K::kInt}, {"dl_handle", K::kTextU}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) {
         // The handle is read as UTF-8 and passed together with the unit and this browser's id.
         c.answerBool(c.engine.RemoveUzfDownloadCallback(c.intArg(0), c.intArg(1), c.textUArg(2),
                                                         c.browserId()));
       }},
      {"NewPlayList",
       {{"playListName", K::kTextA}, {"clonedPlayListId", K::kTextA}},
       ArgCheck::kExact,
       AnswerKind::kTextU,
       [](NativeCall& c) {
         // The id is made here, not by the engine, so the answer can be the new id on success and
         // an empty text on failure.
         const std::string id = platform::NewUuidText();
         c.answerTextU(c.engine.NewPlayList(id, c.textAArg(0), c.textAArg(1)) ? id : std::string());
       }},
      {"AddWavToPlayList",
       {{"playListId", K::kTextA},
        {"unitId", K::kInt},
        {"unitType", K::kInt},
        {"wavUrl", K::kTextA}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) {
         c.answerBool(
             c.engine.AddWavToPlayList(c.textAArg(0), c.intArg(1), c.intArg(2), c.textAArg(3), 0));
       }},
      {"JoinWavFiles",
       {{"unitId", K::kInt},
        {"unitType", K::kInt},
        {"fileList", K::kTextA},
        {"destFile", K::kTextA}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) {
         // Split at ';'; in the dubbing test the list ";a.wav;;b.wav;" joins just a.wav and b.wav.
         std::vector<std::string> files;
         core::SplitString(files, c.textAArg(2), ";", false);
         // unitId comes first and unitType second, the reverse of isUnitZipFileReady; with unitId
         // 4 and unitType 13 the pieces come from unit_zip_dl/13/4.
         c.answerBool(c.engine.JoinWavFiles(c.intArg(0), c.intArg(1), files, c.textAArg(3)));
       }},
      {"DelPlayList",
       {{"playListId", K::kTextA}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.DelPlayList(c.textAArg(0))); }},
      {"DelWavFromPlayList",
       {{"keyId", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.DelWavFromPlayList(c.intArg(0))); }},
      {"RenamePlayList",
       {{"playListId", K::kTextA}, {"playlistName", K::kTextA}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.RenamePlayList(c.textAArg(0), c.textAArg(1))); }},
      {"ClearPlayList",
       {{"playListId", K::kTextA}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.ClearPlayList(c.textAArg(0))); }},
      {"PublishDubbingData",
       {{"unitId", K::kInt},
        {"publicName", K::kTextA},
        {"publicType", K::kInt},
        {"mp3File", K::kTextU},
        {"fraction", K::kNum}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) {
         // The title goes to the ANSI code page and the fourth text to UTF-8; the double fraction
         // is narrowed to float, which keeps 80.25 exactly.
         c.answerBool(c.engine.PublishDubbingData(c.intArg(0), c.textAArg(1), c.intArg(2),
                                                  c.textUArg(3), static_cast<float>(c.numArg(4))));
       }},
      {"UpdatePublishDubbingData",
       {{"unitId", K::kInt}, {"publicName", K::kTextA}, {"publicType", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) {
         // False when the unit has no shared dubbing to update, as for unit 5 in the dubbing test.
         c.answerBool(c.engine.UpdatePublishDubbingData(c.intArg(0), c.textAArg(1), c.intArg(2)));
       }},
      {"getArgToken",
       {},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) { c.answerTextA(c.engine.getArgToken()); }},
      {"getZorqToken",
       {},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) { c.answerTextA(c.engine.getZorqToken()); }},
      {"getSessionKey",
       {},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) { c.answerTextA(std::to_string(c.engine.getSessionKey())); }},
      {"getApiUrl",
       {},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) { c.answerTextA(c.engine.getApiUrl()); }},
      {"getServerUrl",
       {},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) { c.answerTextA(c.engine.getServerUrl()); }},
      {"getInnerTplFmtHtml",
       {{"unitId", K::kInt}, {"unitType", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) { c.answerTextA(c.engine.getInnerTplFmtHtml(c.intArg(0), c.intArg(1))); }},
      {"getInnerTplFmtHtml_L2",
       {{"unitId", K::kInt}, {"clauseId", K::kInt}, {"unitType", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) {
         // Three ints in the order unitId, clauseId, unitType, where the two-argument form has
         // unitType right after unitId.
         c.answerTextA(c.engine.getInnerTplFmtHtml_L2(c.intArg(0), c.intArg(1), c.intArg(2)));
       }},
      {"getActivityInnerTplFmtHtml",
       {{"fileId", K::kTextA}},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) { c.answerTextA(c.engine.getActivityInnerTplFmtHtml(c.textAArg(0))); }},
      {"getActivityInnerTplFmtHtml_L2",
       {{"fileId", K::kTextA}, {"clauseId", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) {
         c.answerTextA(c.engine.getActivityInnerTplFmtHtml_L2(c.textAArg(0), c.intArg(1)));
       }},
      {"Base64encode",
       {{"str", K::kTextA}},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) {
         const std::string text = c.textAArg(0);
         // The encoded length is worked out from the input length before encoding into a zeroed
         // buffer.
         const int size = core::Base64EncodedLength(static_cast<int>(text.size()));
         // When that length is not positive a single zero byte stands in, so data() still points
         // at a terminator and the answer is empty.
         std::vector<char> buffer(size > 0 ? size : 1, '\0');
         if (size > 0)
           core::Base64Encode(buffer.data(), text.data(), static_cast<int>(text.size()));
         // The answer ends at the first zero byte, so a terminator counted in the length is not
         // sent.
         c.answerTextA(UpToZero(buffer));
       }},
      {"Base64decode",
       {{"str", K::kTextA}},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) {
         const std::string text = c.textAArg(0);
         // The buffer is sized from the encoded text and starts zeroed; if the decoded bytes fill
         // it, UpToZero stops at its end instead.
         std::vector<char> buffer(core::Base64DecodedLength(text.c_str()), '\0');
         core::Base64Decode(buffer.data(), text.c_str());
         // Decoded bytes are read as a text: a zero byte ends it.
         c.answerTextA(UpToZero(buffer));
       }},
      {"hitCountLstLibItem",
       {{"libItemID", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.hitCountLstLibItem(c.intArg(0))); }},
      {"hitCountLexLibItem",
       {{"libItemID", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.hitCountLexLibItem(c.intArg(0))); }},
      {"hitCountGramLibItem",
       {{"libItemID", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.hitCountGramLibItem(c.intArg(0))); }},
      {"isWordExUnitZipFileReady",
       {{"dlZipPath", K::kTextU}},
       ArgCheck::kExact,
       AnswerKind::kInt,
       [](NativeCall& c) {
         // The engine's bool is answered as 1 or 0 because this native's answer kind is an int.
         c.answerInt(c.engine.isWordExUnitZipFileReady(c.textUArg(0)) ? 1 : 0);
       }},
      {"getNeedDownloadLstLibsInfo",
       {},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) { c.answerTextA(c.engine.getNeedDownloadLstLibsInfo()); }},
      {"getNeedDownloadLstItemsInfo",
       {},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) { c.answerTextA(c.engine.getNeedDownloadLstItemsInfo()); }},
      {"getLstlibItemsCountForUser",
       {},
       ArgCheck::kExact,
       AnswerKind::kInt,
       [](NativeCall& c) { c.answerInt(c.engine.getLstlibItemsCountForUser()); }},
      {"getNeedDownloadLexLibsInfo",
       {},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) { c.answerTextA(c.engine.getNeedDownloadLexLibsInfo()); }},
      {"getNeedDownloadLexItemsInfo",
       {},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) { c.answerTextA(c.engine.getNeedDownloadLexItemsInfo()); }},
      {"getLexlibItemsCountForUser",
       {},
       ArgCheck::kExact,
       AnswerKind::kInt,
       [](NativeCall& c) { c.answerInt(c.engine.getLexlibItemsCountForUser()); }},
      {"getNeedDownloadGramLibsInfo",
       {},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) { c.answerTextA(c.engine.getNeedDownloadGramLibsInfo()); }},
      {"getNeedDownloadGramItemsInfo",
       {},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) { c.answerTextA(c.engine.getNeedDownloadGramItemsInfo()); }},
      {"getGramlibItemsCountForUser",
       {},
       ArgCheck::kExact,
       AnswerKind::kInt,
       [](NativeCall& c) { c.answerInt(c.engine.getGramlibItemsCountForUser()); }},
      {"sendEvaluationScore",
       {{"paperId", K::kInt},
        {"paperScore", K::kNum},
        {"evalScore", K::kNum},
        {"evalScoreDetail", K::kTextU},
        {"reportContent", K::kTextU}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) {
         // Both texts are passed in UTF-8; the counts test finds evalScoreDetail stored in that
         // form and evalTime taken from the local clock rather than from an argument.
         c.answerBool(c.engine.sendEvaluationScore(c.intArg(0), c.numArg(1), c.numArg(2),
                                                   c.textUArg(3), c.textUArg(4)));
       }},
      {"sendEvaluationScoreEx",
       {{"testId", K::kInt},
        {"paperId", K::kInt},
        {"paperScore", K::kNum},
        {"evalScore", K::kNum},
        {"evalScoreDetail", K::kTextU},
        {"reportContent", K::kTextU},
        {"resultContent", K::kTextU},
        {"answer", K::kTextU}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) {
         // The form of sendEvaluationScore with testId in front and two more UTF-8 texts at the
         // end.
         c.answerBool(c.engine.sendEvaluationScoreEx(c.intArg(0), c.intArg(1), c.numArg(2),
                                                     c.numArg(3), c.textUArg(4), c.textUArg(5),
                                                     c.textUArg(6), c.textUArg(7)));
       }},
      {"alreadyShowAnswerTips",
       {},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.alreadyShowAnswerTips()); }},
      {"isShowListentestTips",
       {},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.isShowListentestTips()); }},
      {"alreadyShowListentestTips",
       {},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.alreadyShowListentestTips()); }},
      {"isShowTestHistoryTips",
       {},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.isShowTestHistoryTips()); }},
      {"alreadyShowTestHistoryTips",
       {},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.alreadyShowTestHistoryTips()); }},
      {"isShowTestVoiceTips",
       {},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.isShowTestVoiceTips()); }},
      {"alreadyShowTestVoiceTips",
       {},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.alreadyShowTestVoiceTips()); }},
      {"alreadyShowQytkOperationTip",
       {},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.alreadyShowQytkOperationTip()); }},
      {"alreadyOnceExitTest",
       {{"testId", K::kInt}, {"paperId", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.alreadyOnceExitTest(c.intArg(0), c.intArg(1))); }},
      {"updateAnswerStr",
       {{"testId", K::kInt},
        {"paperId", K::kInt},
        {"answerStr", K::kTextU},
        {"resultContent", K::kTextU}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) {
         // Both texts are read as UTF-8 and follow the two ids.
         c.answerBool(
             c.engine.updateAnswerStr(c.intArg(0), c.intArg(1), c.textUArg(2), c.textUArg(3)));
       }},
      {"clearResourceAndRecord",
       {},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.clearResourceAndRecord()); }},
      {"clearQytkreocrd",
       {},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.clearQytkreocrd()); }},
      {"isShowTestingJump",
       {{"testId", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.isShowTestingJump(c.intArg(0))); }},
      {"alreadyTestingOnce",
       {{"testId", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.alreadyTestingOnce(c.intArg(0))); }},
      {"checkHasQytk",
       {},
       ArgCheck::kExact,
       AnswerKind::kInt,
       [](NativeCall& c) { c.answerInt(c.engine.checkHasQytk()); }},
      {"unreadNotice",
       {},
       ArgCheck::kExact,
       AnswerKind::kInt,
       [](NativeCall& c) { c.answerInt(c.engine.unreadNotice()); }},
      {"setReadNotice",
       {{"noticeId", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.setReadNotice(c.intArg(0))); }},
      {"setUserJoined",
       {{"stageId", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.setUserJoined(c.intArg(0))); }},
      {"hasActivity",
       {{"stageId", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kBool,
       [](NativeCall& c) { c.answerBool(c.engine.hasActivity(c.intArg(0))); }},
      {"addTrainSpecial",
       {{"unitId", K::kInt}, {"doneNum", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kInt,
       [](NativeCall& c) { c.answerInt(c.engine.addTrainSpecial(c.intArg(0), c.intArg(1))); }},
      {"getTaskUploadStatus",
       {{"taskId", K::kInt}},
       ArgCheck::kExact,
       AnswerKind::kTextA,
       [](NativeCall& c) { c.answerTextA(c.engine.getTaskUploadStatus(c.intArg(0))); }},
  };
  // The only copy is kept by NativeFunctions for the program's life.
  return t;
}

}  // namespace

// A missing argument reads as undefined through valueArg, so these accessors never index past the
// page's arguments.
int NativeCall::intArg(size_t index) const { return valueArg(index)->GetIntValue(); }
double NativeCall::numArg(size_t index) const { return valueArg(index)->GetDoubleValue(); }
// kTextU arguments: the page's UTF-16 string as UTF-8.
std::string NativeCall::textUArg(size_t index) const {
  return WideToUtf8(valueArg(index)->GetStringValue());
}
// kTextA arguments: the same string in the ANSI code page, for engine calls that take narrow
// system text.
std::string NativeCall::textAArg(size_t index) const {
  return core::WideToAnsi(valueArg(index)->GetStringValue());
}

// An index beyond what the page passed, or an empty slot, gives undefined instead of a null
// pointer, so optional arguments such as sendMessage's second can be probed.
CefRefPtr<CefV8Value> NativeCall::valueArg(size_t index) const {
  if (index < arguments_.size() && arguments_[index]) return arguments_[index];
  return CefV8Value::CreateUndefined();
}

// 0 when there is no context or the context has no browser; this is the id the callback natives
// pass on.
int NativeCall::browserId() const {
  CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
  return browser ? browser->GetIdentifier() : 0;
}

// Each answer method replaces answer_, so only the last call in a handler reaches the page.
void NativeCall::answerBool(bool value) { answer_ = CefV8Value::CreateBool(value); }
void NativeCall::answerInt(int value) { answer_ = CefV8Value::CreateInt(value); }
void NativeCall::answerTextU(const std::string& utf8) {
  // UTF-8 results are widened through UTF-8; ANSI results below through the ANSI code page.
  answer_ = CefV8Value::CreateString(Utf8ToWide(utf8));
}
void NativeCall::answerTextA(const std::string& ansi) {
  answer_ = CefV8Value::CreateString(core::AnsiToWide(ansi));
}
void NativeCall::answerValue(CefRefPtr<CefV8Value> value) { answer_ = std::move(value); }

// Built on first use; as a static the vector is never changed afterwards, so its elements keep the
// addresses the name map stores.
const std::vector<NativeFunction>& NativeFunctions() {
  static const std::vector<NativeFunction> table = BuildTable();
  return table;
}

const NativeFunction* FindNativeFunction(const std::u16string& name) {
  // The map is built once, on the first lookup, from pointers into the table.
  static const std::map<std::u16string, const NativeFunction*> byName = [] {
    std::map<std::u16string, const NativeFunction*> names;
    for (const NativeFunction& f : NativeFunctions()) {
      // Each byte of the name becomes one UTF-16 unit, which is exact for the ASCII names in the
      // table; a repeated name would keep its first entry, since emplace does not replace.
      names.emplace(std::u16string(f.name, f.name + std::strlen(f.name)), &f);
    }
    return names;
  }();
  auto it = byName.find(name);
  // nullptr for a name not in the table.
  return it == byName.end() ? nullptr : it->second;
}

bool HasKind(const CefRefPtr<CefV8Value>& value, ArgKind kind) {
  // An empty value fits no kind, not even kUnchecked.
  if (!value) return false;
  switch (kind) {
    case ArgKind::kInt:
      // Only a value V8 holds as an integer fits: a page number such as 2.5 does not.
      return value->IsInt();
    case ArgKind::kNum:
      // NaN and infinity would be stored as texts that are no JSON numbers.
      return value->IsDouble() && std::isfinite(value->GetDoubleValue());
    case ArgKind::kTextU:
    case ArgKind::kTextA:
      // Both text kinds only require a string; the code page is chosen later by textUArg or
      // textAArg.
      return value->IsString();
    case ArgKind::kFn:
      return value->IsFunction();
    case ArgKind::kFnOrNull:
      // null is accepted here; DownloadUnitZipFile then passes no callback.
      return value->IsNull() || value->IsFunction();
    case ArgKind::kUnchecked:
      return true;
  }
  // Reached only for a value outside the enumerators.
  return false;
}

std::u16string ExtensionSource() {
  // Creates a global app object when none exists and opens an immediately invoked function that
  // the loop fills and the last line closes.
  std::string source = "var app;if (!app)  app = {};(function() {";
  for (const NativeFunction& f : NativeFunctions()) {
    std::string params;
    for (const NativeParam& p : f.params) {
      if (!params.empty()) params += ", ";
      params += p.name;
    }
    const std::string name = f.name;
    // For addTrainSpecial this gives app.addTrainSpecial = function(unitId, doneNum) { native
    // function addTrainSpecial(); return addTrainSpecial(unitId, doneNum); }; the native
    // declaration binds the name to the extension's handler and the wrapper forwards the arguments
    // in table order.
    source += "  app." + name + " = function(" + params + ") {" + "    native function " + name +
              "();" + "    return " + name + "(" + params + ");" + "  };";
  }
  source += "})();";
  // The script is built only from the table's ASCII names and widened through UTF-8.
  return Utf8ToWide(source);
}

}  // namespace bridge
