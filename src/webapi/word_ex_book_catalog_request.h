#pragma once
// WordExBookCatalogRequest: fetches the word-exercise catalogue of one published version
// ("WordExLib/bookCatalog@<version>.xml" on the resource server) into ovt_wordExBookCatalog of
// the system database and records that version in ovt_system_ext. Created by the book list
// synchronisation for one send; one thread.

#include <pugixml.hpp>
#include <string>

#include "core/running_engine.h"
#include "webapi/api_request.h"

namespace webapi {

class WordExBookCatalogRequest : public ApiRequest {
 public:
  // baseUrl: the resource base URL. Time-outs 6 s and 20 s; external.
  explicit WordExBookCatalogRequest(std::string baseUrl,
                                    core::RunningEngine& engine = core::RunningEngine::instance());

  // The version (ANSI code page) that names the catalogue file and is recorded after the save.
  void setVersion(std::string version);

  // base URL + "/WordExLib/bookCatalog@" + version + ".xml", joined as they are.
  std::string url() override;

  // Parses the reply as received (encoding detected); true when it parsed and has a top-level
  // "xml" element.
  bool loadReply();

  // Writes the loaded books into ovt_wordExBookCatalog in one transaction, each book by its
  // bookId (inserted, or the first stored row updated; a bookId listed twice ends with its later
  // book), its lessons and units as the compact JSON text of column lessonList. clearFirst
  // empties the table inside the transaction, so a failed save keeps the catalogue as it was.
  // After the commit the version goes into wordExVerMd5 of the first ovt_system_ext row (a new
  // row when there is none; nothing when the table does not exist). True, writing nothing,
  // when no document with a top-level "xml" is loaded or the system database is not open.
  // False when a statement fails; the version is then not recorded.
  bool saveBookCatalog(bool clearFirst);

 private:
  std::string version_;
  pugi::xml_document document_;
};

// The lessonList JSON text (UTF-8) of one "book" element:
// [{"lessonNo":n,"lessonName":"..","unitList":[{"unitNo":n,"unitName":"..","zipFile":".."}]}],
// one object per element in document order; [] without "lessonList".
std::string WordExLessonListJson(const pugi::xml_node& book);

}  // namespace webapi
