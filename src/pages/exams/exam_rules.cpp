/*
 * Prepares the data the exam pages place into their scripts. It marks test ids with bit 31, builds
 * the names of the once-exit flags and checks whether a named marker row exists in
 * ovt_initializeInfo. It also turns a parsed paper list into a tree outline with recording slots,
 * section sums, item scores and a total, and writes each of these as a compact JSON array.
 * OutlineOf builds a PaperOutline in one pass, and the *Json writers only read it, so a page
 * builds the outline once and writes whichever arrays it needs. Every array goes through
 * JsonArrayOf, and no state is kept between calls.
 */
#include "pages/exams/exam_rules.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "core/text.h"
#include "db/schema.h"
#include "db/sql_text.h"
#include "db/table.h"
#include "pages/base/compact_json.h"

namespace pages {

namespace {

using Allocator = rapidjson::Document::AllocatorType;

// a + b, held within the finite doubles: scores are finite each, but a sum of large ones could
// reach infinity, which neither the pages' numbers nor JSON can carry.
double ClampedSum(double a, double b) {
  // With two items of 1e308, the raw sum is infinity and the result is DBL_MAX. A later negative
  // score then subtracts from DBL_MAX instead of leaving infinity in place.
  return std::clamp(a + b, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
}

// The text is copied into the allocator with its explicit length, so the value does not point into
// the string, which is often a temporary.
rapidjson::Value JsonText(const std::string& text, Allocator& allocator) {
  return rapidjson::Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

// Writes one JSON object per element of values, made by add(object, element, allocator).
template <typename Values, typename Add>
std::string JsonArrayOf(const Values& values, Add add) {
  // The Document owns the allocator, so every object and copied string made in the loop lives
  // until CompactJson has written the whole array.
  rapidjson::Document array(rapidjson::kArrayType);
  Allocator& allocator = array.GetAllocator();
  for (const auto& value : values) {
    rapidjson::Value object(rapidjson::kObjectType);
    add(object, value, allocator);
    array.PushBack(object, allocator);
  }
  return CompactJson(array);
}

}  // namespace

// Every bit pattern is kept through the casts, so INT_MAX, with all other bits set, comes back as
// -1, and INT_MIN stays INT_MIN.
int TestIdMark(int testId) {
  // Through the unsigned type: setting the sign bit of a signed int directly is not portable.
  return static_cast<int>(static_cast<uint32_t>(testId) | 0x80000000u);
}

// Plain decimal concatenation: a negative paperId keeps its minus sign, as in
// testOnceExit0paperId-1.
std::string OnceExitTestItem(int testId, int paperId) {
  return "testOnceExit" + std::to_string(testId) + "paperId" + std::to_string(paperId);
}

// The table is opened with the kOvtInitializeInfo schema, so a kCreate lookup creates it with that
// schema before querying it.
std::optional<bool> HasInitializeInfoRow(sql::Handle db, const std::string& item,
                                         MissingFlagTable missing) {
  sql::Table flags(db, "ovt_initializeInfo", sql::kOvtInitializeInfo);
  if (!flags.exists()) {
    // kLeave returns before anything is written, so a read never creates the table as a side
    // effect.
    if (missing == MissingFlagTable::kLeave) return std::nullopt;
    flags.create();
  }
  // SqlTextLiteral keeps a quote inside the item, as in it's, part of the value. The comparison is
  // on the whole text, so showAnswer does not match showAnswerTips.
  flags.open("initItem == " + sql::SqlTextLiteral(item));
  // Any number of matching rows counts as true; initValue is never read, so a row holding 'false'
  // still reads as present.
  return flags.recordCount() > 0;
}

PaperOutline OutlineOf(const core::PaperList& list) {
  PaperOutline outline;
  // The root is id 1 with parent 0. Sections take 1 as their parent, so this id must stay 1.
  OutlineNode root;
  root.kind = OutlineNode::Kind::kRoot;
  root.id = 1;
  root.pId = 0;
  root.name = list.unitName;
  outline.nodes.push_back(std::move(root));

  // One counter numbers sections and items alike, so a section's items follow its own id.
  int counter = 1;
  for (const core::PaperSection& section : list.sections) {
    OutlineNode sectionNode;
    sectionNode.kind = OutlineNode::Kind::kSection;
    // With two items in the first section, that section is 2, its items are 3 and 4, and the next
    // section takes 5.
    sectionNode.id = ++counter;
    sectionNode.pId = 1;
    sectionNode.name = section.secName;
    sectionNode.stime = section.stime;
    sectionNode.etime = section.etime;
    // The id is kept before the node is moved, because each item below needs it as its pId.
    const int sectionId = sectionNode.id;
    outline.nodes.push_back(std::move(sectionNode));

    // The sum starts at 0.0, so a section without items still gets a summary with secScore 0.
    SectionSummary summary{section.secId, section.secName, 0.0};
    for (const core::PaperItem& item : section.items) {
      const std::string itemKey = core::PaperItemKey(section.secId, item.itemId);
      OutlineNode itemNode;
      itemNode.kind = OutlineNode::Kind::kItem;
      itemNode.id = ++counter;
      itemNode.pId = sectionId;
      itemNode.name = item.itemName;
      itemNode.itemId = itemKey;
      itemNode.stime = item.stime;
      itemNode.etime = item.etime;
      itemNode.itemScore = item.itemScore;
      outline.nodes.push_back(std::move(itemNode));

      // Each recording becomes a slot keyed by section, item and recording id, for example 1.1.2.
      // An item without recordings adds none.
      for (const core::PaperRecording& recording : item.mp3Recs) {
        outline.slots.push_back({core::PaperSlotKey(section.secId, item.itemId, recording.recId),
                                 recording.stime, recording.etime});
      }
      outline.items.push_back({itemKey, item.itemScore});
      // Both sums are clamped after each addition, so an early overflow cannot leave infinity that
      // later negative scores could not bring back.
      summary.secScore = ClampedSum(summary.secScore, item.itemScore);
      outline.totalScore = ClampedSum(outline.totalScore, item.itemScore);
    }
    outline.sections.push_back(std::move(summary));
  }
  return outline;
}

std::string OutlineNodesJson(const PaperOutline& outline, NodeNames names, ItemNodeScore score) {
  return JsonArrayOf(outline.nodes, [&](rapidjson::Value& object, const OutlineNode& node,
                                        Allocator& allocator) {
    // Only the name is converted; itemId is written as stored even on an ANSI page.
    const std::string name = names == NodeNames::kAnsi ? core::Utf8ToAnsi(node.name) : node.name;
    object.AddMember("id", node.id, allocator);
    object.AddMember("pId", node.pId, allocator);
    object.AddMember("name", JsonText(name, allocator), allocator);
    // Only the root and the sections carry "open"; only the root has canPlay false.
    if (node.kind != OutlineNode::Kind::kItem) object.AddMember("open", true, allocator);
    object.AddMember("canPlay", node.kind != OutlineNode::Kind::kRoot, allocator);
    // The root stops here, so it never carries times, although its stime and etime fields hold -1.
    if (node.kind == OutlineNode::Kind::kRoot) return;
    if (node.kind == OutlineNode::Kind::kItem) {
      object.AddMember("itemId", JsonText(node.itemId, allocator), allocator);
    }
    object.AddMember("stime", node.stime, allocator);
    object.AddMember("etime", node.etime, allocator);
    if (node.kind == OutlineNode::Kind::kItem && score == ItemNodeScore::kInclude) {
      object.AddMember("itemScore", node.itemScore, allocator);
    }
  });
}

std::string RecordingSlotsJson(const PaperOutline& outline) {
  return JsonArrayOf(outline.slots,
                     [](rapidjson::Value& object, const RecordingSlot& slot, Allocator& allocator) {
                       object.AddMember("recId", JsonText(slot.recId, allocator), allocator);
                       object.AddMember("stime", slot.stime, allocator);
                       object.AddMember("etime", slot.etime, allocator);
                       // The mp3 member is always written as an empty string; nothing in the
                       // outline fills it.
                       object.AddMember("mp3", "", allocator);
                     });
}

std::string SectionSummariesJson(const PaperOutline& outline) {
  return JsonArrayOf(outline.sections, [](rapidjson::Value& object, const SectionSummary& section,
                                          Allocator& allocator) {
    object.AddMember("secId", JsonText(section.secId, allocator), allocator);
    object.AddMember("secName", JsonText(section.secName, allocator), allocator);
    object.AddMember("secScore", section.secScore, allocator);
  });
}

std::string ItemScoresJson(const PaperOutline& outline) {
  return JsonArrayOf(outline.items,
                     [](rapidjson::Value& object, const ItemScore& item, Allocator& allocator) {
                       object.AddMember("itemId", JsonText(item.itemId, allocator), allocator);
                       object.AddMember("itemScore", item.itemScore, allocator);
                     });
}

std::string ProposalGroupsJson(const core::PaperList& list, ProposalEscape escape) {
  return JsonArrayOf(list.levels, [escape](rapidjson::Value& object, const core::PaperLevel& level,
                                           Allocator& allocator) {
    object.AddMember("level", JsonText(level.level, allocator), allocator);
    rapidjson::Value proposals(rapidjson::kArrayType);
    // Each proposal is taken by value, so escaping changes a copy and list stays untouched. The
    // JSON writer then escapes the result again, which doubles the backslashes that kJsString
    // adds.
    for (std::string proposal : level.proposals) {
      if (escape == ProposalEscape::kXml) {
        core::XmlEscape(proposal);
      } else {
        core::JsStringEscape(proposal);
      }
      proposals.PushBack(JsonText(proposal, allocator), allocator);
    }
    // A level without proposals still gets "proposals":[].
    object.AddMember("proposals", proposals, allocator);
  });
}

std::string RequirementText(const core::PaperList& list) {
  std::string requirement = list.requirement;
  // The result is the escaped text itself, not a JSON string, and it carries no surrounding
  // quotes.
  core::JsStringEscape(requirement);
  return requirement;
}

FrameTabs ArrangeFrameTabs(const std::vector<bool>& hasContent) {
  FrameTabs frame;
  const auto first = std::find(hasContent.begin(), hasContent.end(), true);
  const bool any = first != hasContent.end();
  // With no content anywhere, active falls back to 0 and every tab is shown below. An empty vector
  // gives no tabs and active 0.
  frame.active = any ? static_cast<size_t>(first - hasContent.begin()) : 0;
  for (size_t i = 0; i < hasContent.size(); ++i) {
    // For {false, true, true}, tab 0 is hidden, tab 1 is shown and active, and tab 2 is shown with
    // the normal class. A hidden tab can never be the active one.
    const bool shown = !any || hasContent[i];
    frame.tabs.push_back(
        {shown ? "" : kHiddenTabStyle, i == frame.active ? kActiveTabClass : kNormalTabClass});
  }
  return frame;
}

}  // namespace pages
