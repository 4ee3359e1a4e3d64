#include "pages/contest/item_library.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/codecs.h"
#include "core/files.h"
#include "core/json_text.h"
#include "core/package_readers.h"
#include "core/running_engine.h"
#include "core/text.h"
#include "core/unit_packages.h"
#include "db/exception.h"
#include "db/record.h"
#include "db/schema.h"
#include "db/sql_text.h"
#include "db/table.h"
#include "pages/base/grade_names.h"
#include "pages/base/page_request.h"
#include "pages/tmpl/template.h"

namespace pages {

const ItemLibrary kGrammarLibrary{"ovt_grammarLibCatalog",
                                  sql::kOvtGrammarLibCatalog,
                                  "ovt_grammarLibItem",
                                  sql::kOvtGrammarLibItem,
                                  nullptr,
                                  OptionMarkup::kText,
                                  false,
                                  true};
const ItemLibrary kLexiconLibrary{"ovt_lexiconLibCatalog",
                                  sql::kOvtLexiconLibCatalog,
                                  "ovt_lexiconLibItem",
                                  sql::kOvtLexiconLibItem,
                                  "LexiconLib",
                                  OptionMarkup::kPicture,
                                  true,
                                  false};
const ItemLibrary kListeningLibrary{"ovt_listenLibCatalog",
                                    sql::kOvtListenLibCatalog,
                                    "ovt_listenLibItem",
                                    sql::kOvtListenLibItem,
                                    "ListenLib",
                                    OptionMarkup::kText,
                                    false,
                                    false};

namespace {

constexpr char kUnitZipFolder[] = "unit_zip_dl";
constexpr int kItemsPerPage = 10;
// The deepest tag level the tree shows; deeper levels of a path get no node.
constexpr size_t kTreeLevels = 100;

// --- Catalogue rows

// True when the row's library has been downloaded and serves gradeCode (one of the pieces of
// its gradRange).
bool ServesGrade(const PageRow& row, const std::string& gradeCode) {
  if (row.text("libXml_old").empty()) return false;
  std::vector<std::string> grades;
  core::SplitString(grades, row.stored("gradRange"), ",", false);
  return std::find(grades.begin(), grades.end(), gradeCode) != grades.end();
}

// The "name" texts of a stored tag scheme (UTF-8), in order; none when it is no JSON array.
// Elements that are no object or have no text "name" are passed over.
std::vector<std::string> SchemePaths(const std::string& storedScheme) {
  std::vector<std::string> paths;
  if (storedScheme.empty()) return paths;
  rapidjson::Document scheme;
  if (!core::ParseStoredArray(storedScheme, scheme)) return paths;
  for (const rapidjson::Value& element : scheme.GetArray()) {
    std::string name;
    if (core::ReadUtf8Member(element, "name", name)) paths.push_back(std::move(name));
  }
  return paths;
}

// The catalogue's libraries that are downloaded and serve gradeCode, in stored order. The rows
// borrow catalogue's records.
std::vector<PageRow> GradeLibraries(const PageRequest& request, sql::Table& catalogue,
                                    const std::string& gradeCode) {
  catalogue.open();
  std::vector<PageRow> libraries;
  for (const PageRow& row : request.rows(catalogue)) {
    if (ServesGrade(row, gradeCode)) libraries.push_back(row);
  }
  return libraries;
}

// request.readSystem(read), where any other exception of read ends the read as a database
// error does: what read set until then stays.
void ReadSystemGuarded(PageRequest& request, const std::function<void(sql::Handle)>& read) {
  request.readSystem([&](sql::Handle db) {
    try {
      read(db);
    } catch (const sql::Exception&) {
      throw;  // readSystem reports it
    } catch (const std::exception&) {
    }
  });
}

// --- The tag tree

struct TreeNode {
  int id = 0;
  int parentId = 0;
  std::string name;     // UTF-8
  std::string tagName;  // UTF-8
};

// Appends the nodes of paths to nodes. A path shares its leading levels with the path just
// before it only, so a level repeated further down the scheme gets a node of its own.
void BuildTree(const std::vector<std::string>& paths, std::vector<TreeNode>& nodes) {
  std::array<int, kTreeLevels> levels{};  // the node kept last at each depth
  std::vector<std::string> previous;
  int counter = 0;
  for (const std::string& path : paths) {
    std::vector<std::string> pieces;
    core::SplitString(pieces, path, "@", false);
    std::string prefix;
    bool shared = true;
    for (size_t depth = 0; depth < pieces.size() && depth < kTreeLevels; ++depth) {
      const std::string& piece = pieces[depth];
      prefix = prefix.empty() ? piece : prefix + "@" + piece;
      shared = shared && depth < previous.size() && previous[depth] == piece;
      if (shared) continue;
      TreeNode node;
      node.id = ++counter;
      node.parentId = depth == 0 ? 0 : levels[depth - 1];
      node.name = piece;
      node.tagName = prefix;
      levels[depth] = node.id;
      nodes.push_back(std::move(node));
    }
    previous = std::move(pieces);
  }
}

// The nodes as a compact JSON array in the ANSI code page, written from UTF-8 and converted
// whole.
std::string TreeJson(const std::vector<TreeNode>& nodes) {
  core::AnsiJsonText json;
  json.writer().StartArray();
  for (const TreeNode& node : nodes) {
    json.writer().StartObject();
    json.writer().Key("id");
    json.writer().Int(node.id);
    json.writer().Key("pId");
    json.writer().Int(node.parentId);
    json.writer().Key("name");
    json.string(node.name);
    json.writer().Key("tagName");
    json.string(node.tagName);
    json.writer().EndObject();
  }
  json.writer().EndArray();
  return json.ansi();
}

// --- Items

// The bytes tagName decodes to, up to the first zero byte; "" for "".
std::string DecodeTagName(const std::string& base64) {
  if (base64.empty()) return std::string();
  std::vector<char> decoded(static_cast<size_t>(core::Base64DecodedLength(base64.c_str())), '\0');
  core::Base64Decode(decoded.data(), base64.c_str());
  return std::string(decoded.data());
}

// True for an option text that is an inline picture.
bool IsInlinePicture(const std::string& text) {
  static const std::string kPrefix = "data:image/";
  return text.size() > kPrefix.size() && text.compare(0, kPrefix.size(), kPrefix) == 0;
}

// The picture of an inline-picture option with its key beside it.
std::string PictureOption(const std::string& text, const std::string& value) {
  return "<span>" + value + "&nbsp;</span><img style=\"margin:0;\" src=\"" + text + "\"></img>";
}

std::string PreBlock(const std::string& text) {
  return "<pre style=\"margin:0;\">" + text + "</pre>";
}

// The list's markup of one item (UTF-8): its tag path, then, when its file reads, the question
// and the options. Library content is authored by the service and may carry its own markup, so
// it goes in unescaped.
std::string ItemMarkup(const std::string& itemTags, const std::string& itemFile,
                       const ItemLibrary& library) {
  std::string html = "<div class=\"tagTitle\">[" + core::ReplaceAll(itemTags, "@", "/") + "]</div>";
  const std::optional<core::LibraryItemXml> item = core::ReadLibraryItemXml(itemFile);
  if (!item) return html;
  html += "<div class=\"itemTitle\">" + PreBlock(ItemLineBreaks(item->content)) + "</div>";
  for (const core::LibraryItemOption& option : item->options) {
    const std::string text = ItemLineBreaks(option.text);
    html += "<div class=\"itemOption\">";
    html += library.optionMarkup == OptionMarkup::kPicture && IsInlinePicture(text)
                ? PictureOption(text, option.value)
                : PreBlock(text);
    html += "</div>";
  }
  return html;
}

// The test page's LIBITEM_TEXT of an option (UTF-8).
std::string OptionText(const std::string& text, const std::string& value,
                       const ItemLibrary& library) {
  if (library.optionMarkup != OptionMarkup::kPicture) return text;
  return IsInlinePicture(text) ? PictureOption(text, value) : PreBlock(text);
}

// The item file of a row: itemCnt below "unit_zip_dl"; "" (no file) for a path that would
// leave it.
std::string ItemFile(const PageRequest& request, const PageRow& row) {
  return core::UnitZipPath(request.engine().getProgramFolder(), row.text("itemCnt"));
}

// The recording variables of the test page. The row is items' first loaded row; a local copy
// found for a recording not yet recorded as present is recorded in the row (itemMp3_old), so
// that the next render trusts the row. Throws sql::Exception when that update fails.
void SetRecording(PageRequest& request, sql::Table& items, const PageRow& row,
                  const ItemLibrary& library) {
  const std::string itemMp3 = row.text("itemMp3");
  const std::string libId = std::to_string(row.int32("libId"));
  const std::string bookId = std::to_string(row.int32("bookId"));
  const std::string wavName = core::WavNameOf(core::AnsiFileName(itemMp3));
  if (library.emptyRecordingClearsAddresses && itemMp3.empty()) {
    request.param("MP3_DOWNLOADURL") = std::string();
    request.param("MP3_PLAYURL") = std::string();
  } else {
    request.param("MP3_DOWNLOADURL") =
        request.ansiText(request.engine().getResourceBaseUrl()) + itemMp3;
    request.param("MP3_PLAYURL") = std::string("../") + kUnitZipFolder + "/" +
                                   library.recordingFolder + "/" + libId + "/" + bookId + "/mp3/" +
                                   wavName;
  }
  // A name that is no single file name ("", ".", "..") names the folder or leaves it: no copy.
  const std::string localFile =
      core::IsSingleName(wavName)
          ? core::LibraryKindFolder(request.engine().getProgramFolder(), library.recordingFolder) +
                "/" + libId + "/" + bookId + "/mp3/" + wavName
          : std::string();
  const bool present = !localFile.empty() && core::PathExists(localFile);

  const std::string storedMp3 = row.stored("itemMp3");
  const std::string storedOld = row.stored("itemMp3_old");
  if (!storedOld.empty() && storedOld == storedMp3) {
    request.param("MP3_FILE_STATUS") = present ? 1 : 0;
    return;
  }
  if (present) {
    sql::Record* record = items.getTopRecord();
    record->setString("itemMp3_old", storedMp3);
    items.updateRecord(record);
  }
  request.param("MP3_FILE_STATUS") = present ? 1 : 0;
}

}  // namespace

std::string ItemLineBreaks(const std::string& text) {
  return core::ReplaceAll(core::ReplaceAll(text, "\\r\\n", "<br>"), "\\n", "<br>");
}

std::string RenderLibraryCatalogue(const PageModel& page, const std::string& query,
                                   const ItemLibrary& library) {
  PageRequest request(page, query);
  std::vector<TreeNode> nodes;
  const std::string gradeCode = GradeCode(request.engine().getCurUserGradeName());
  if (!gradeCode.empty()) {
    ReadSystemGuarded(request, [&](sql::Handle db) {
      sql::Table catalogue(db, library.catalogTable, library.catalogDefinition);
      // The first library of the grade has the tree, even an empty one.
      const std::vector<PageRow> libraries = GradeLibraries(request, catalogue, gradeCode);
      if (!libraries.empty()) BuildTree(SchemePaths(libraries.front().stored("tagScheme")), nodes);
    });
  }
  request.param("JSON_ZNODES") = TreeJson(nodes);
  return request.output();
}

std::string RenderLibraryItemList(const PageModel& page, const std::string& query,
                                  const ItemLibrary& library) {
  PageRequest request(page, query);
  const int filterHasUsed = request.queryNumber("filterHasUsed");
  const std::string tagNameBase64 = request.queryText("tagName");
  const std::string tagName = DecodeTagName(tagNameBase64);
  const int pageNo = std::max(1, request.queryNumber("page"));
  bool moreRows = false;

  const std::string gradeCode = GradeCode(request.engine().getCurUserGradeName());
  if (!gradeCode.empty()) {
    ReadSystemGuarded(request, [&](sql::Handle db) {
      sql::Table catalogue(db, library.catalogTable, library.catalogDefinition);
      std::string libIds;
      std::string scheme;  // the first non-empty scheme of the grade's libraries, UTF-8
      for (const PageRow& row : GradeLibraries(request, catalogue, gradeCode)) {
        if (!libIds.empty()) libIds += ",";
        libIds += std::to_string(row.integer("libId"));
        if (scheme.empty()) scheme = row.stored("tagScheme");
      }

      tmpl::Rows rows;
      if (!libIds.empty()) {
        // The tag and every path below it; a name that merely begins alike is another tag.
        std::string tagList;
        if (!scheme.empty() && !tagName.empty()) {
          const std::string tag = request.utf8(tagName);
          for (const std::string& name : SchemePaths(scheme)) {
            if (name != tag && name.compare(0, tag.size() + 1, tag + "@") != 0) continue;
            if (!tagList.empty()) tagList += ",";
            tagList += sql::SqlTextLiteral(name);
          }
        }
        std::string select = std::string("select * from ") + library.itemTable +
                             " where libId in(" + libIds + ") AND itemCnt = itemCnt_old";
        if (!tagList.empty()) select += " AND itemTags in(" + tagList + ")";
        if (filterHasUsed > 0) select += " AND hitCount=0";
        if (request.engine().getUserModuleMaskByMId("M_07") > 0) {
          select += " order by hitCount ASC";
        }
        // One row beyond the page tells whether a next page exists.
        const int64_t offset = static_cast<int64_t>(pageNo) * kItemsPerPage - kItemsPerPage;
        select +=
            " limit " + std::to_string(kItemsPerPage + 1) + " offset " + std::to_string(offset);
        sql::Table items(db, library.itemTable, library.itemDefinition);
        items.query(select);
        const std::vector<PageRow> found = request.rows(items);
        moreRows = found.size() > static_cast<size_t>(kItemsPerPage);
        for (const PageRow& item : found) {
          if (item.index() >= kItemsPerPage) break;
          tmpl::Row cells;
          cells["DATA_ITEMID"] = static_cast<long long>(item.integer("_ID"));
          const std::string itemFile = ItemFile(request, item);
          if (core::PathExists(itemFile)) {
            cells["LIBITEM_CONTENT"] =
                request.text(ItemMarkup(item.stored("itemTags"), itemFile, library));
          }
          rows.push_back(std::move(cells));
        }
      }
      request.param("LIBITEM_INFO") = rows;
    });
  }

  request.param("CUR_PAGENO") = pageNo;
  request.param("FILTER_USEDITEM") = filterHasUsed;
  request.param("FILTER_TAGNAME") = tagNameBase64;
  request.param("CLS_PB") = pageNo < 2 ? "p_cls_disable" : "p_cls_enable";
  request.param("CLS_PN") = moreRows ? "p_cls_enable" : "p_cls_disable";
  return request.output();
}

std::string RenderLibraryItemTest(const PageModel& page, const std::string& query,
                                  const ItemLibrary& library) {
  PageRequest request(page, query);
  const int libItemId = request.queryNumber("libItemID");
  request.param("LIBITEM_ID") = libItemId;
  ReadSystemGuarded(request, [&](sql::Handle db) {
    sql::Table items(db, library.itemTable, library.itemDefinition);
    items.open("_ID=" + std::to_string(libItemId));
    tmpl::Rows options;
    const std::optional<PageRow> row = request.firstRow(items);
    if (row) {
      request.param("LIB_ID") = row->int32("libId");
      request.param("BOOK_ID") = row->int32("bookId");
      if (library.recordingFolder != nullptr) SetRecording(request, items, *row, library);
      const std::string itemFile = ItemFile(request, *row);
      const std::optional<core::LibraryItemXml> item =
          core::PathExists(itemFile) ? core::ReadLibraryItemXml(itemFile) : std::nullopt;
      if (item) {
        request.param("LIBITEM_ANSWER") = request.text(item->answer);
        if (library.showsAnalysis) {
          request.param("LIBITEM_ANSWERTIP") =
              request.text(item->analysis.empty() ? std::string("(无)") : item->analysis);
        }
        request.param("LIBITEM_CONTENT") = request.text(ItemLineBreaks(item->content));
        for (const core::LibraryItemOption& option : item->options) {
          tmpl::Row cells;
          cells["LIBITEM_TEXT"] =
              request.text(OptionText(ItemLineBreaks(option.text), option.value, library));
          cells["LIBITEM_VALUE"] = request.text(option.value);
          options.push_back(std::move(cells));
        }
      }
    }
    request.param("LIBITEM_OPTION") = options;
  });
  return request.output();
}

}  // namespace pages
