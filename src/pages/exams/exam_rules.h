#pragma once
// What the practice-paper, scheduled-test and oral-test pages share: the marked test id, the
// learner's named flags in ovt_initializeInfo, and the outline of a paper or oral-test unit
// built from its list.xml (core::ReadPaperList): tree nodes, recording slots, section sums,
// item scores, the total, and the level proposals. Stateless; any rendering thread.
//
// JSON texts are written with CompactJson from the texts as the reader delivers them (UTF-8),
// so a UTF-8 page places them as they are. See NodeNames for ANSI pages.

#include <optional>
#include <string>
#include <vector>

#include "core/package_readers.h"
#include "db/database.h"

namespace pages {

// --- The marked test id.

// testId with bit 31 set, as an int: testId - 2147483648 for a test id of 0 or more (0 gives
// INT_MIN, 12 gives -2147483636); a negative id, whose bit is set already, stays as it is.
int TestIdMark(int testId);

// --- Named flags in ovt_initializeInfo.

// The names of the marker rows the pages look for. The engine's "already..." natives write them
// (RunningEngine::alreadyShowAnswerTips, alreadyShowQytkOperationTip, alreadyOnceExitTest);
// only the presence of a row counts, never its value.
inline constexpr char kShowAnswerTipsItem[] = "showAnswerTips";
inline constexpr char kShowTestOperationTipItem[] = "showTestOperationTip";
// "testOnceExit<testId>paperId<paperId>", numbers in decimal ("testOnceExit12paperId7"): the
// learner has left this paper of the test once.
std::string OnceExitTestItem(int testId, int paperId);

// What a flag lookup does when the user database has no ovt_initializeInfo.
enum class MissingFlagTable {
  kCreate,  // create the table (empty), so the flag reads absent
  kLeave,   // leave the database as it is; the lookup answers std::nullopt
};

// Whether ovt_initializeInfo holds a row whose initItem is item (loaded with the condition
// "initItem == '<item>'", the item quoted as an SQL text). std::nullopt only for a missing table
// with MissingFlagTable::kLeave. Throws sql::Exception; run it inside a PageRequest read.
std::optional<bool> HasInitializeInfoRow(sql::Handle db, const std::string& item,
                                         MissingFlagTable missing);

// --- The outline of a paper.

// One node of the paper's tree, in the order the nodes are made: the root (id 1), then each
// section followed by its items, numbered on from 2 in document order.
struct OutlineNode {
  enum class Kind { kRoot, kSection, kItem };
  Kind kind = Kind::kRoot;
  int id = 0;
  int pId = 0;         // 0 for the root, 1 for a section, the section's id for an item
  std::string name;    // unitName, secName or itemName, as stored
  std::string itemId;  // items: PaperItemKey(secId, itemId)
  int stime = -1;      // sections and items: seconds (-1 when missing or malformed)
  int etime = -1;
  double itemScore = 0;  // items: the item's score
};

// One recording slot: an mp3Rec of an item.
struct RecordingSlot {
  std::string recId;  // PaperSlotKey(secId, itemId, recId)
  int stime = -1;
  int etime = -1;
};

// A section with the sum of its items' scores.
struct SectionSummary {
  std::string secId;
  std::string secName;
  double secScore = 0;  // held within the finite doubles, as totalScore
};

// An item's score under its key.
struct ItemScore {
  std::string itemId;  // PaperItemKey(secId, itemId); two items may share one
  double itemScore = 0;
};

struct PaperOutline {
  std::vector<OutlineNode> nodes;        // never empty: the root comes first
  std::vector<RecordingSlot> slots;      // of all items, in document order
  std::vector<SectionSummary> sections;  // one per section, in document order
  std::vector<ItemScore> items;          // one per item of every section, in document order
  double totalScore = 0;                 // the sum of every item's score, held within +-DBL_MAX
};

// The outline of list: all of it in one pass over its sections, items and slots. An item with an
// empty mp3Recs adds no slot; a section without items keeps its node and a sum of 0.
PaperOutline OutlineOf(const core::PaperList& list);

// How the names of the tree nodes are written. An ANSI page that wants every text of the tree in
// its code page writes kAsStored and passes the finished text through PageRequest::text.
enum class NodeNames {
  kAsStored,  // as list.xml holds them (UTF-8 pages)
  kAnsi,      // each name converted to the ANSI code page before it is written, while the ids
              // stay as stored. A converted double-byte character whose second byte is "\"
              // gets that byte escaped by the writer, so such a name reaches the script changed.
};

// What an item node carries besides its id, name and times.
enum class ItemNodeScore {
  kLeaveOut,  // {"id","pId","name","canPlay","itemId","stime","etime"}
  kInclude,   // ... followed by "itemScore" (the scheduled-test paper page)
};

// The tree as a JSON array of node objects, members in this order: root {"id","pId","name",
// "open":true,"canPlay":false}; section {"id","pId","name","open":true,"canPlay":true,"stime",
// "etime"}; item as ItemNodeScore says. id, pId and times are integers, itemScore a double.
std::string OutlineNodesJson(const PaperOutline& outline, NodeNames names, ItemNodeScore score);
// [{"recId","stime","etime","mp3":""}...]: "[]" without slots.
std::string RecordingSlotsJson(const PaperOutline& outline);
// [{"secId","secName","secScore"}...]: "[]" without sections.
std::string SectionSummariesJson(const PaperOutline& outline);
// [{"itemId","itemScore"}...]: "[]" without items.
std::string ItemScoresJson(const PaperOutline& outline);

// --- The evaluation part of a paper.

// How each proposal text is escaped before it is written into the JSON.
enum class ProposalEscape {
  kXml,       // core::XmlEscape: & " ' < > as entities (scheduled-test pages)
  kJsString,  // core::JsStringEscape: quotes backslash-escaped (practice-paper detail page)
};

// [{"level","proposals":[...]}...] over the paper's levels, the level texts as stored and each
// proposal escaped as escape says (both drop line breaks); "[]" without levels.
std::string ProposalGroupsJson(const core::PaperList& list, ProposalEscape escape);
// The requirement through core::JsStringEscape: one line, quotes backslash-escaped.
std::string RequirementText(const core::PaperList& list);

// --- The tabs of the oral-test frames.

inline constexpr char kActiveTabClass[] = "active";
inline constexpr char kNormalTabClass[] = "blnormal";
inline constexpr char kHiddenTabStyle[] = "display: none;";

// The state of one tab of a frame, as its style and class variables carry it.
struct FrameTab {
  std::string style;     // "" (shown) or kHiddenTabStyle
  std::string cssClass;  // kActiveTabClass or kNormalTabClass
};

struct FrameTabs {
  std::vector<FrameTab> tabs;  // one per tab, in the frame's order
  size_t active = 0;           // the index of the active tab
};

// The tabs of a frame from whether each has content, in the frame's order. A tab with content is
// shown and the first of them is active; a tab without content is hidden. When no tab has
// content, every tab is shown and the first is active, so the frame never comes up empty.
FrameTabs ArrangeFrameTabs(const std::vector<bool>& hasContent);

}  // namespace pages
