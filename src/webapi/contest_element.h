#pragma once
// ContestElement: one contest of the contest lists (home and history), read from its reply
// element under the skip rule and written into a row of ovt_activitylist or
// ovt_activityhistorylist. A value of one thread.

#include <rapidjson/document.h>

#include <cstdint>
#include <string>

#include "db/record.h"

namespace webapi {

struct ContestElement {
  // Reads every member of element; false, with the fields undefined, when one is missing or of
  // another JSON type (the saver then skips the element). Texts in the ANSI code page.
  bool read(const rapidjson::Value& element);

  // Writes every column but stageId and isJoined: texts as UTF-8, the two times as decimal
  // texts, isHome and isHot as true when above 0, and belongType.
  void setColumns(sql::Record& row, int belongType) const;

  int stageId = 0;
  int activityId = 0;
  std::string cityId;
  std::string name;
  std::string description;
  std::string img;
  int64_t startTime = 0;
  int64_t endTime = 0;
  int isHome = 0;
  int isHot = 0;
  int activityType = 0;
  int status = 0;
  std::string statusDesc;
  std::string url;
  std::string organizer;
};

}  // namespace webapi
