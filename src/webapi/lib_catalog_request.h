#pragma once
// The catalogue requests of the three item-library kinds (grammar, lexicon, listening): each
// fetches its kind's "libCatalog.xml" from the resource server and mirrors its libraries into
// the kind's catalogue table of the system database, keeping the local bookkeeping column
// libXml_old. Created by the book list synchronisation for one send; one thread.

#include <rapidjson/document.h>

#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/running_engine.h"
#include "db/field.h"
#include "webapi/api_request.h"

namespace webapi {

// What sets one item-library kind apart: its path on the resource server, its folder inside
// "unit_zip_dl" and its two tables.
struct LibKind {
  const char* path;    // joined to the resource base URL, "/" on both sides
  const char* folder;  // the kind's folder of library packages, one folder per libId
  const char* catalogTable;
  sql::TableDefinition catalogDefinition;
  const char* itemTable;
  sql::TableDefinition itemDefinition;
};
extern const LibKind kGrammarLibKind;
extern const LibKind kLexiconLibKind;
extern const LibKind kListenLibKind;

// One "library" element of a catalogue; texts in the ANSI code page.
struct LibCatalogEntry {
  int libId = 0;
  std::string libName;
  std::string gradRange;
  int schemeId = 0;
  std::string libXml;  // the item file's path below the resource base URL
  std::string libZip;
};

// The text of the child element name of parent (its first character data), converted from UTF-8
// to the ANSI code page; "" when there is none.
std::string XmlText(const pugi::xml_node& parent, const char* name);
// The child element's text read as a decimal number the way strtol does (leading white space,
// a sign, the leading digits), limited to the int range; 0 when there are no digits.
int XmlInt(const pugi::xml_node& parent, const char* name);

// "in(" + ids in decimal, in their order, joined by "," + ")": the tail of a where-text.
std::string SqlInList(const std::vector<int64_t>& ids);

// Sets out to the JSON object of one "tag" element: {"name": its name text} and, when it has an
// "alias" element, "alias": one {"alia": text} per "alia" element, in document order. Texts are
// in the ANSI code page.
void TagElementToJson(const pugi::xml_node& tag, rapidjson::Value& out,
                      rapidjson::Document::AllocatorType& allocator);

class LibCatalogRequest : public ApiRequest {
 public:
  // base URL + the kind's path + "libCatalog.xml", joined as they are.
  std::string url() override;

  // Parses the reply as received (encoding detected); true when it parsed and has a top-level
  // "xml" element.
  bool loadReply();

  // Mirrors the loaded catalogue into the kind's catalogue table in one transaction: a stored
  // library is updated from the file (libXml_old kept; a libId stored twice updates both rows),
  // a new one inserted with libXml_old empty, and a library the file no longer lists loses its
  // catalogue rows, its item rows and, after the commit, its package folder
  // "unit_zip_dl/<kind folder>/<libId>"; so does every other folder there named by a libId in
  // decimal that no row names (one an interrupted save left). Other names in the kind folder
  // are kept. A libId listed twice is saved from its later element.
  // tagScheme is the JSON text of the library's "tagsScheme", empty when the file has none.
  // clearFirst empties the catalogue table inside the transaction. True, writing nothing, when
  // no document with a top-level "xml" is loaded or the system database is not open. False,
  // with the table as before, when the transaction cannot begin or commit or a statement fails.
  bool saveCatalog(bool clearFirst);

 protected:
  // baseUrl: the resource base URL. Time-outs 6 s and 20 s; external. kind must outlive the
  // request (a constant).
  LibCatalogRequest(std::string baseUrl, const LibKind& kind, core::RunningEngine& engine);

 private:
  const LibKind& kind_;
  pugi::xml_document document_;
};

class GrammarLibCatalogRequest : public LibCatalogRequest {
 public:
  explicit GrammarLibCatalogRequest(std::string baseUrl,
                                    core::RunningEngine& engine = core::RunningEngine::instance())
      : LibCatalogRequest(std::move(baseUrl), kGrammarLibKind, engine) {}
};

class LexiconLibCatalogRequest : public LibCatalogRequest {
 public:
  explicit LexiconLibCatalogRequest(std::string baseUrl,
                                    core::RunningEngine& engine = core::RunningEngine::instance())
      : LibCatalogRequest(std::move(baseUrl), kLexiconLibKind, engine) {}
};

class ListenLibCatalogRequest : public LibCatalogRequest {
 public:
  explicit ListenLibCatalogRequest(std::string baseUrl,
                                   core::RunningEngine& engine = core::RunningEngine::instance())
      : LibCatalogRequest(std::move(baseUrl), kListenLibKind, engine) {}
};

}  // namespace webapi
