#pragma once
// LibXmlRequest: fetches the item file of one item library from the resource server and mirrors
// its books and items into the item table of the library's kind, keeping the local bookkeeping
// columns (itemCnt_old, itemMp3_old) and hitCount. Created by the book list synchronisation for
// one send; one thread.

#include <map>
#include <pugixml.hpp>
#include <string>

#include "core/running_engine.h"
#include "webapi/api_request.h"
#include "webapi/lib_catalog_request.h"

namespace webapi {

// One "item" element of an item file; texts in the ANSI code page.
struct LibItemEntry {
  std::string itemId;
  std::string itemCnt;   // the content file's path below "unit_zip_dl"
  std::string itemMp3;   // the MP3 file's path below "unit_zip_dl"; empty without audio
  std::string itemTags;  // normalised: no empty pieces between the "@" separators
  bool matched = false;  // a stored row was updated from it
};

// One "book" element of an item file with its items by itemId.
struct LibBookEntry {
  int bookId = 0;
  std::string bookName;
  std::map<std::string, LibItemEntry> items;
};

class LibXmlRequest : public ApiRequest {
 public:
  // baseUrl: the resource base URL. Time-outs 6 s and 20 s; external.
  explicit LibXmlRequest(std::string baseUrl,
                         core::RunningEngine& engine = core::RunningEngine::instance());

  // libId and path: the catalogue row's libId and libXml.
  void setParams(int libId, std::string path);

  // base URL + path, joined as they are.
  std::string url() override;

  // Parses the reply as received (encoding detected); true when it parsed and has a top-level
  // "xml" element.
  bool loadReply();

  // Mirror the loaded item file into the item table of their kind, in one transaction: a stored
  // row of the library whose book and item the file lists is updated (itemCnt, itemMp3,
  // bookName, itemTags; the _old columns and hitCount kept), the other stored rows of the
  // library are deleted by _ID, and the items no row matched are inserted with empty _old
  // columns and hitCount 0. clearFirst empties the whole item table of the kind inside the
  // transaction. True, writing nothing, when no document with a top-level "xml" is loaded or
  // the system database is not open. False, writing nothing, when the file's own "libId" is not
  // the one given with setParams, and when the transaction cannot begin or commit or a
  // statement fails.
  bool saveGrammarLibItems(bool clearFirst);
  bool saveLexiconLibItems(bool clearFirst);
  bool saveListenLibItems(bool clearFirst);

 private:
  bool saveItems(const LibKind& kind, bool clearFirst);

  int libId_ = 0;
  std::string path_;
  pugi::xml_document document_;
};

// tags split at "@", the empty pieces dropped and the rest joined with "@".
std::string NormaliseItemTags(const std::string& tags);

}  // namespace webapi
