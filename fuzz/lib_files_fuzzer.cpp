// The item-library files of the resource server: the input is taken as the catalogue of each of
// the three library kinds and as the item file of one library of each kind, kept as received,
// loaded and mirrored into the system database by the requests' own savers. After a save that
// succeeds, the kind's catalogue must hold each library of the file once and no other, and the
// library's item rows must be the file's items, one row each. After every input a transaction
// must begin and commit again: no saver leaves it open. The input is also installed as a
// library package's XML file and as a library item's file, whose readers must load exactly the
// files with a root "xml" and answer one record per book.

#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <utility>

#include "core/package_readers.h"
#include "core/running_engine.h"
#include "db/database.h"
#include "db/exception.h"
#include "db/table.h"
#include "db/transaction.h"
#include "fuzz/fuzz_support.h"
#include "webapi/lib_catalog_request.h"
#include "webapi/lib_xml_request.h"

namespace {

// Nothing is ever sent to it.
constexpr char kBaseUrl[] = "http://127.0.0.1:9/";
// The library whose item file the input is; the seeds name it.
constexpr int kLibId = 7;

// A request whose reply is set as a completed send sets it, then loaded.
template <typename Request>
class Loaded : public Request {
 public:
  Loaded(const std::string& reply, core::RunningEngine& engine) : Request(kBaseUrl, engine) {
    this->storeReply(reply, true);
  }
};

class LoadedItems : public webapi::LibXmlRequest {
 public:
  LoadedItems(const std::string& reply, core::RunningEngine& engine)
      : LibXmlRequest(kBaseUrl, engine) {
    setParams(kLibId, "lib/items.xml");
    storeReply(reply, true);
  }
};

// The top-level "xml" element of the input, as the requests parse it.
struct Parsed {
  pugi::xml_document document;
  pugi::xml_node xml;

  explicit Parsed(const std::string& text) {
    if (document.load_buffer(text.data(), text.size())) xml = document.child("xml");
  }
};

void CheckCatalog(sql::Database& database, const webapi::LibKind& kind, const Parsed& parsed) {
  std::set<int> listed;
  for (const pugi::xml_node& library : parsed.xml.children("library")) {
    listed.insert(webapi::XmlInt(library, "libId"));
  }
  sql::Table catalog(database.getHandle(), kind.catalogTable, kind.catalogDefinition);
  catalog.open();
  std::multiset<int64_t> stored;
  for (int i = 0; i < catalog.recordCount(); ++i) {
    const sql::Value* libId = catalog.getRecord(i)->getValue("libId");
    stored.insert(libId != nullptr ? libId->asInteger() : INT64_MIN);
  }
  if (stored != std::multiset<int64_t>(listed.begin(), listed.end())) {
    fuzz::Fail(std::string("catalogue rows differ from the file's libraries: ") +
               kind.catalogTable);
  }
}

void CheckItems(sql::Database& database, const webapi::LibKind& kind, const Parsed& parsed) {
  // A book listed twice is saved from its later element, as an item listed twice in a book.
  std::map<int, std::set<std::string>> books;
  for (const pugi::xml_node& book : parsed.xml.children("book")) {
    std::set<std::string>& items = books[webapi::XmlInt(book, "bookId")];
    items.clear();
    for (const pugi::xml_node& item : book.child("list").children("item")) {
      items.insert(webapi::XmlText(item, "itemId"));
    }
  }
  size_t listed = 0;
  for (const auto& book : books) listed += book.second.size();
  sql::Table items(database.getHandle(), kind.itemTable, kind.itemDefinition);
  items.open("libId == " + std::to_string(kLibId));
  if (static_cast<size_t>(items.recordCount()) != listed) {
    fuzz::Fail(std::string("item rows differ from the file's items: ") + kind.itemTable);
  }
}

void CheckPackageReaders(const fuzz::ScratchFolder& folder, const std::string& input,
                         const Parsed& parsed) {
  const std::string path = folder.write("package.xml", input);
  const std::optional<core::LibraryPackage> package = core::ReadLibraryPackage(path);
  if (package.has_value() != static_cast<bool>(parsed.xml)) {
    fuzz::Fail("the library package reader disagrees on the root element");
  }
  if (package) {
    const auto books = parsed.xml.children("book");
    if (package->books.size() != static_cast<size_t>(std::distance(books.begin(), books.end()))) {
      fuzz::Fail("the library package reader lost a book");
    }
  }
  if (core::ReadLibraryItemXml(path).has_value() != static_cast<bool>(parsed.xml)) {
    fuzz::Fail("the library item reader disagrees on the root element");
  }
}

struct Engine {
  fuzz::ScratchFolder folder;
  core::RunningEngine engine;

  Engine() {
    engine.configure(folder.path(), kBaseUrl, kBaseUrl, "1.0.0");
    if (!engine.openSystemDatabase().isOpen()) fuzz::Fail("no system database");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Engine fixture;
  core::RunningEngine& engine = fixture.engine;
  sql::Database& database = engine.openSystemDatabase();
  const std::string reply = fuzz::InputText(data, size);
  const Parsed parsed(reply);
  const bool clearFirst = size % 2 == 0;
  CheckPackageReaders(fixture.folder, reply, parsed);

  Loaded<webapi::GrammarLibCatalogRequest> grammar(reply, engine);
  Loaded<webapi::LexiconLibCatalogRequest> lexicon(reply, engine);
  Loaded<webapi::ListenLibCatalogRequest> listen(reply, engine);
  const std::pair<webapi::LibCatalogRequest*, const webapi::LibKind*> catalogs[] = {
      {&grammar, &webapi::kGrammarLibKind},
      {&lexicon, &webapi::kLexiconLibKind},
      {&listen, &webapi::kListenLibKind}};
  for (const auto& [request, kind] : catalogs) {
    request->loadReply();
    if (request->saveCatalog(clearFirst) && parsed.xml) CheckCatalog(database, *kind, parsed);
  }

  LoadedItems items(reply, engine);
  items.loadReply();
  if (items.saveGrammarLibItems(clearFirst) && parsed.xml) {
    CheckItems(database, webapi::kGrammarLibKind, parsed);
  }
  if (items.saveLexiconLibItems(!clearFirst) && parsed.xml) {
    CheckItems(database, webapi::kLexiconLibKind, parsed);
  }
  if (items.saveListenLibItems(clearFirst) && parsed.xml) {
    CheckItems(database, webapi::kListenLibKind, parsed);
  }

  try {
    sql::Transaction transaction;
    transaction.begin(database.getHandle());
    transaction.commit(database.getHandle());
  } catch (const sql::Exception& e) {
    fuzz::Fail(std::string("a saver left the database unusable: ") + e.what());
  }
  return 0;
}
