/*
 * Fetches an item-library kind's catalogue, parses it with pugixml and mirrors its libraries into
 * the kind's catalogue table. saveCatalog first collects each tagsScheme as compact JSON keyed by
 * schemeId, and each library keyed by libId. Then, in one transaction, it updates stored rows,
 * inserts new libraries and deletes the rows of vanished ones from both of the kind's tables. Only
 * after the commit does it remove the kind's package folders that no listed library names.
 * loadReply has to run before saveCatalog, which reads the document it leaves.
 */
#include "webapi/lib_catalog_request.h"

#include <climits>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/text.h"
#include "db/database.h"
#include "db/exception.h"
#include "db/schema.h"
#include "db/table.h"
#include "db/text_constants.h"
#include "db/transaction.h"
#include "webapi/list_page_saver.h"

namespace webapi {

// Each kind names its own pair of tables, so a request of one kind writes only that kind's tables.
const LibKind kGrammarLibKind{sql::kLibGrammar,        "GrammarLib",
                              "ovt_grammarLibCatalog", sql::kOvtGrammarLibCatalog,
                              "ovt_grammarLibItem",    sql::kOvtGrammarLibItem};
const LibKind kLexiconLibKind{sql::kLibLexicon,        "LexiconLib",
                              "ovt_lexiconLibCatalog", sql::kOvtLexiconLibCatalog,
                              "ovt_lexiconLibItem",    sql::kOvtLexiconLibItem};
const LibKind kListenLibKind{sql::kLibListen,        "ListenLib",
                             "ovt_listenLibCatalog", sql::kOvtListenLibCatalog,
                             "ovt_listenLibItem",    sql::kOvtListenLibItem};

namespace {

constexpr char kCatalogFile[] = "libCatalog.xml";

// True when name is a libId written in decimal the way the package folders are named; *libId
// is then its value. Any other name ("05", "+5", a staging folder) is not a library's folder.
bool ParseLibFolderName(const std::string& name, int* libId) {
  // A decimal int takes at most 11 characters, as in "-2147483648", so longer names are refused
  // before parsing.
  if (name.empty() || name.size() > 11) return false;
  char* end = nullptr;
  const long value = std::strtol(name.c_str(), &end, 10);
  // end must reach the terminator, so "7a" fails; the range check matters where long is wider than
  // int.
  if (*end != '\0' || value < INT_MIN || value > INT_MAX) return false;
  // The round trip refuses spellings strtol accepts but that differ from the canonical one: "07",
  // "+7" and " 7" all give 7, whose text is "7".
  if (std::to_string(value) != name) return false;
  *libId = static_cast<int>(value);
  return true;
}

}  // namespace

std::string SqlInList(const std::vector<int64_t>& ids) {
  // Example: {3, 5} gives "in(3,5)"; an empty vector gives "in()", which saveCatalog avoids by
  // checking vanished first.
  std::string list = "in(";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) list += ",";
    list += std::to_string(ids[i]);
  }
  return list + ")";
}

std::string XmlText(const pugi::xml_node& parent, const char* name) {
  // A missing child gives pugixml's empty value, so the result is "".
  return core::Utf8ToAnsi(parent.child(name).child_value());
}

int XmlInt(const pugi::xml_node& parent, const char* name) {
  // Examples: "12abc" gives 12, " -4" gives -4 and "" gives 0; where long is 64-bit, "99999999999"
  // is clamped to INT_MAX.
  const long value = std::strtol(parent.child(name).child_value(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void TagElementToJson(const pugi::xml_node& tag, rapidjson::Value& out,
                      rapidjson::Document::AllocatorType& allocator) {
  // SetObject discards whatever out held before.
  out.SetObject();
  out.AddMember("name", rapidjson::Value(XmlText(tag, "name").c_str(), allocator), allocator);
  const pugi::xml_node alias = tag.child("alias");
  // Without an alias element only name is set; an empty <alias/> still adds "alias": [].
  if (!alias) return;
  rapidjson::Value aliases(rapidjson::kArrayType);
  for (const pugi::xml_node& alia : alias.children("alia")) {
    rapidjson::Value entry(rapidjson::kObjectType);
    entry.AddMember("alia",
                    rapidjson::Value(core::Utf8ToAnsi(alia.child_value()).c_str(), allocator),
                    allocator);
    aliases.PushBack(entry, allocator);
  }
  out.AddMember("alias", aliases, allocator);
}

LibCatalogRequest::LibCatalogRequest(std::string baseUrl, const LibKind& kind,
                                     core::RunningEngine& engine)
    : ApiRequest(std::move(baseUrl), kDefaultConnectTimeoutSec, kDefaultTimeoutSec, true, engine),
      kind_(kind) {}

// Plain concatenation: a base ending in "/" and a path starting with "/" give "//", which the
// requests keep.
std::string LibCatalogRequest::url() { return baseUrl() + kind_.path + kCatalogFile; }

bool LibCatalogRequest::loadReply() {
  // Resetting first means a failed load leaves no earlier document for saveCatalog to write.
  document_.reset();
  const std::string& text = replyText();
  // load_buffer detects the encoding from the bytes; a parse error or a missing top-level xml
  // element answers false.
  return document_.load_buffer(text.data(), text.size()) && document_.child("xml");
}

bool LibCatalogRequest::saveCatalog(bool clearFirst) {
  const pugi::xml_node xml = document_.child("xml");
  // No loaded document means nothing is written, and the call still counts as a success.
  if (!xml) return true;

  std::map<int, std::string> schemes;
  for (const pugi::xml_node& scheme : xml.children("tagsScheme")) {
    rapidjson::Document json(rapidjson::kArrayType);
    for (const pugi::xml_node& tag : scheme.children("tag")) {
      rapidjson::Value object;
      TagElementToJson(tag, object, json.GetAllocator());
      json.PushBack(object, json.GetAllocator());
    }
    // A later tagsScheme with the same schemeId replaces the earlier one.
    schemes[XmlInt(scheme, "schemeId")] = CompactJsonUtf8(json);
  }
  std::map<int, LibCatalogEntry> libraries;
  for (const pugi::xml_node& library : xml.children("library")) {
    LibCatalogEntry entry;
    entry.libId = XmlInt(library, "libId");
    entry.libName = XmlText(library, "libName");
    entry.gradRange = XmlText(library, "gradRange");
    entry.schemeId = XmlInt(library, "schemeId");
    entry.libXml = XmlText(library, "libXml");
    entry.libZip = XmlText(library, "libZip");
    // Map assignment: a libId listed twice keeps its later element.
    libraries[entry.libId] = std::move(entry);
  }
  // An unknown schemeId gives an empty tagScheme: with schemes 7 and 8 collected, schemeId 99
  // yields "".
  auto tagSchemeOf = [&schemes](int schemeId) {
    auto found = schemes.find(schemeId);
    return found != schemes.end() ? found->second : std::string();
  };

  sql::Database& database = engine().openSystemDatabase();
  // A closed system database also answers true without writing.
  if (!database.isOpen()) return true;
  std::vector<int64_t> vanished;
  try {
    const sql::Handle handle = database.getHandle();
    sql::Transaction transaction;
    transaction.begin(handle);
    sql::Table catalog(handle, kind_.catalogTable, kind_.catalogDefinition);
    // After truncating, the loop below finds no rows, so every library of the file is inserted
    // anew.
    if (clearFirst) catalog.truncate();
    catalog.open();
    std::set<int> updated;
    // Stored rows come first: each one whose libId the file lists is updated in place, so two rows
    // with one libId both take the file's values and keep their own libXml_old.
    for (int i = 0; i < catalog.recordCount(); ++i) {
      sql::Record* row = catalog.getRecord(i);
      const sql::Value* stored = row->getValue("libId");
      // A null libId reads as 0, so such a row is treated as library 0.
      const int libId = static_cast<int>(stored != nullptr ? stored->asInteger() : 0);
      auto found = libraries.find(libId);
      if (found == libraries.end()) {
        // A libId that appears twice among the stored rows is collected twice, which only repeats
        // it inside the in-list.
        vanished.push_back(libId);
        continue;
      }
      const LibCatalogEntry& entry = found->second;
      row->setString("libXml", core::AnsiToUtf8(entry.libXml));
      row->setString("libName", core::AnsiToUtf8(entry.libName));
      row->setString("gradRange", core::AnsiToUtf8(entry.gradRange));
      row->setString("libZip", core::AnsiToUtf8(entry.libZip));
      row->setInteger("schemeId", entry.schemeId);
      row->setString("tagScheme", tagSchemeOf(entry.schemeId));
      catalog.updateRecord(row);
      updated.insert(libId);
    }
    // Libraries that no row matched are inserted, in ascending libId order, since libraries is a
    // std::map.
    for (const auto& [libId, entry] : libraries) {
      if (updated.count(libId) != 0) continue;
      sql::Record row(catalog.fields());
      row.setInteger("libId", libId);
      row.setString("libName", core::AnsiToUtf8(entry.libName));
      row.setString("gradRange", core::AnsiToUtf8(entry.gradRange));
      row.setInteger("schemeId", entry.schemeId);
      row.setString("libXml", core::AnsiToUtf8(entry.libXml));
      row.setString("libZip", core::AnsiToUtf8(entry.libZip));
      row.setString("libXml_old", "");
      row.setString("tagScheme", tagSchemeOf(entry.schemeId));
      catalog.addRecord(&row);
    }
    // One where-text, such as "libId in(3)", removes the vanished libraries' rows from both the
    // catalogue and the item table.
    if (!vanished.empty()) {
      const std::string where = "libId " + SqlInList(vanished);
      catalog.deleteRecords(where);
      sql::Table(handle, kind_.itemTable, kind_.itemDefinition).deleteRecords(where);
    }
    // A failed commit returns before any folder is touched.
    if (!transaction.commit(handle)) return false;
  } catch (const sql::Exception&) {
    return false;
  }
  // Only once the rows are gone for good: a save that fails keeps the packages its rows name.
  // The rows now name exactly the file's libraries. Every library folder of this kind that
  // none of them names goes: those of the libraries that vanished now, and those that a process
  // dying between an earlier commit and its deletions left behind.
  const std::string kindFolder =
      engine().getProgramFolder() + "/" + sql::kUnitZipDir + "/" + kind_.folder;
  for (const core::FolderEntry& entry : core::ListFolder(kindFolder)) {
    int libId = 0;
    // Files, and names that are not a canonical decimal libId ("07", "+7", "notes", a staging
    // folder), are skipped.
    if (!entry.isFolder || !ParseLibFolderName(entry.name, &libId)) continue;
    // Only folders of libIds absent from this file go, negative ones such as -3 included.
    if (libraries.count(libId) == 0) core::DeleteTree(kindFolder + "/" + entry.name);
  }
  return true;
}

}  // namespace webapi
