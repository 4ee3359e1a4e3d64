/*
 * Checks two things in the text constants. The first is how a MessageGroup matches message names:
 * an exact, case-sensitive match of its name, or that name followed by "#" and any suffix,
 * including an empty one. Some groups accept only the bare name. The second is the value of
 * kMinLogDiff.
 */
#include "db/text_constants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sql {
namespace {

TEST(TextConstantsTest, AMessageBelongsToItsGroupByExactNameOrHashPrefix) {
  struct Case {
    MessageGroup group;
    std::string message;
    bool matches;
  };
  // Each row states one message and the expected answer. A name that is longer or shorter, even by
  // one letter, or differs only in case never matches.
  const std::vector<Case> cases = {
      {kMsgSyncTaskList, "JsExt.SyncTaskList", true},
      {kMsgSyncTaskList, "JsExt.SyncTaskList#0f8fad5b-d9cb-469f-a165-70867728950e", true},
      {kMsgSyncTaskList, "JsExt.SyncTaskList#", true},
      {kMsgSyncTaskList, "JsExt.SyncTaskLists", false},
      {kMsgSyncTaskList, "JsExt.SyncTaskLis", false},
      {kMsgSyncTaskList, "JsExt.SyncTask", false},
      {kMsgSyncTaskList, "jsext.synctasklist", false},
      {kMsgSyncBookList, "JsExt.SyncBookListTeacher", false},
      {kMsgSyncBookListTeacher, "JsExt.SyncBookListTeacher#1", true},
      {kMsgHasUploadJobs, "JsExt.HasUploadJobsJson", false},
      {kMsgHasUploadJobsJson, "JsExt.HasUploadJobsJson#7", true},
      // These three exist under their group name only.
      {kMsgUzfDownload, "JsExt.UzfDownload", true},
      {kMsgUzfDownload, "JsExt.UzfDownload#1", false},
      {kMsgIfcDownload, "JsExt.IfcDownload#1", false},
      {kMsgGetSpecialTrainList, "JsExt.GetSpecialTrainList", true},
  };
  for (const Case& c : cases) {
    // The streamed group and message identify the failing row.
    EXPECT_EQ(c.group.matches(c.message), c.matches)
        << std::string(c.group.name) << " vs " << c.message;
  }
}

TEST(TextConstantsTest, TheLogSumCutOffIsMinusTheLogOfTenToTheTen) {
  // -10 × ln 10 = -10 × 2.302585092994046 ≈ -23.02585092994046.
  EXPECT_DOUBLE_EQ(kMinLogDiff, -23.025850929940457);
}

}  // namespace
}  // namespace sql
