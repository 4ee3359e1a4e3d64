/*
 * Asks the server for a user's points per relation of one action kind, stores each answered
 * relation in ovt_integrationvalue with its locally pending points added, and builds a text
 * answer. setParams must run before url() and saveIntegrationValues. RequestedIds turns the
 * "@"-joined ids into an ordered set; each relation the reply answers is removed from it, and
 * whatever remains is answered from pending points alone.
 */
#include "webapi/get_integration_value_request.h"

#include <cstdint>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "core/text.h"
#include "core/user_database.h"
#include "db/exception.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "db/transaction.h"
#include "webapi/element_reader.h"
#include "webapi/json_reply.h"
#include "webapi/list_page_saver.h"

namespace webapi {
namespace {

// The relation ids of a "@"-joined list; none for a list without "@".
std::set<int> RequestedIds(const std::string& relationIds) {
  std::set<int> ids;
  // A lone id such as "12" yields an empty set, so no pending entry is ever added for it.
  if (relationIds.find('@') == std::string::npos) return ids;
  std::vector<std::string> pieces;
  core::SplitString(pieces, relationIds, "@", false);
  // Each piece is read as atoi reads it: "@15x@@ 12@" gives {12, 15}, and the empty pieces add
  // nothing.
  for (const std::string& piece : pieces) ids.insert(LeadingInt(piece));
  return ids;
}

void AppendEntry(std::string& text, const std::string& entry) {
  if (!text.empty()) text += ';';
  text += entry;
}

}  // namespace

GetIntegrationValueRequest::GetIntegrationValueRequest(std::string baseUrl,
                                                       core::RunningEngine& engine)
    : ApiRequest(std::move(baseUrl), 2, 4, false, engine) {}

void GetIntegrationValueRequest::setParams(int userId, int actionType, std::string relationIds) {
  userId_ = userId;
  actionType_ = actionType;
  relationIds_ = std::move(relationIds);
}

std::string GetIntegrationValueRequest::url() {
  return baseUrl() + sql::kOvtGetIntegrationValue + "?userId=" + std::to_string(userId_) +
         "&actionType=" + std::to_string(actionType_) +
         "&relationIds=" + core::EncodeQueryValue(relationIds_, true);
}

bool GetIntegrationValueRequest::saveIntegrationValues(std::string& out) {
  // The set is ordered, so leftover ids are answered in ascending order.
  std::set<int> unanswered = RequestedIds(relationIds_);
  try {
    // data stays null when the code is not OK or "data" is no array; nothing is written then, but
    // the pending entries below are still built.
    const rapidjson::Value* data = isCodeOk() ? ArrayMember(replyDocument(), "data") : nullptr;
    const core::UserDatabase database = engine().openUserDatabase();
    sql::Transaction transaction;
    // With no open user database or no transaction, out keeps what the caller passed and only
    // pending entries are appended.
    if (data != nullptr && database.isOpen() && transaction.begin(database.getHandle())) {
      sql::Table values(database.getHandle(), "ovt_integrationvalue", sql::kOvtIntegrationValue);
      sql::KeyedRows valuesByKey(values, {{"actionType"}, {"relationId"}});
      std::string answered;
      for (const rapidjson::Value& element : data->GetArray()) {
        ElementReader entry(element);
        const int actionType = LeadingInt(entry.text("actionType"));
        const int relationId = LeadingInt(entry.text("relationId"));
        const double serverValue = entry.number("actionValue");
        if (!entry.complete()) continue;
        // E.g. server 7 plus pending level 1 (0.5) on relation 12 stores and answers 7.5.
        const double value =
            serverValue + engine().getPendingIntegrationLevel(actionType, relationId);
        std::ostringstream written;
        // Default stream format: 7.0 prints as 7 and 1234567 as 1.23457e+06, while the row keeps
        // the full value.
        written << relationId << ':' << value;
        AppendEntry(answered, written.str());
        // An existing (actionType, relationId) row only has actionValue replaced, so its isDel is
        // kept.
        WriteRow(valuesByKey, {actionType, relationId}, false,
                 [&](sql::Record& row, bool inserting) {
                   if (inserting) {
                     row.setInteger("actionType", actionType);
                     row.setInteger("relationId", relationId);
                     row.setInteger("isDel", 0);
                   }
                   row.setDouble("actionValue", value);
                 });
        unanswered.erase(relationId);
      }
      out = answered;
      transaction.commit(database.getHandle());
    }
    std::string pending;
    for (int id : unanswered) {
      // The cast drops the fraction: pending 0.5 + 1.0 = 1.5 answers 1.
      const auto points =
          static_cast<int64_t>(engine().getPendingIntegrationLevel(actionType_, id));
      AppendEntry(pending, std::to_string(id) + ':' + std::to_string(points));
    }
    if (!pending.empty()) AppendEntry(out, pending);
    return true;
  } catch (const sql::Exception&) {
    return false;
  }
}

}  // namespace webapi
