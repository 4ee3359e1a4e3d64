/*
 * Performs the once-per-run refresh of the system database catalogues, which covers the
 * word-exercise book catalogue and three library kinds. RefreshCatalogsOnce wraps each piece in
 * RunRefreshPiece, which logs and swallows its exceptions so the next piece still runs, then marks
 * the engine as synced. RefreshLibrary serves all three library kinds, taking the catalogue
 * request type and the LibXmlRequest save method as parameters and the table name and definition
 * from the LibKind.
 */
#include "handlers/catalog_refresh.h"

#include <cassert>
#include <cstdio>
#include <exception>
#include <string>

#include "core/text.h"
#include "db/database.h"
#include "db/exception.h"
#include "db/record.h"
#include "db/schema.h"
#include "db/table.h"
#include "platform/cef_thread.h"
#include "webapi/lib_catalog_request.h"
#include "webapi/lib_xml_request.h"
#include "webapi/word_ex_book_catalog_request.h"
#include "webapi/word_ex_version_request.h"

namespace handlers {
namespace {

void RefreshWordExCatalog(core::RunningEngine& engine) {
  const std::string base = engine.getResourceBaseUrl();
  webapi::WordExVersionRequest versionRequest(base, engine);
  // A failed version exchange or an empty version leaves everything as it was.
  if (!versionRequest.get() || !versionRequest.loadReply()) return;
  const std::string version = versionRequest.version();
  if (version.empty()) return;

  sql::Database& database = engine.openSystemDatabase();
  if (!database.isOpen()) return;
  sql::Table system(database.getHandle(), "ovt_system_ext", sql::kOvtSystemExt);
  if (!system.exists()) return;
  system.open();
  // With no row the catalogue is fetched. With a row, it is fetched only when the recorded
  // version, after Utf8ToAnsi, differs from the published one.
  if (const sql::Record* first = system.getTopRecord()) {
    // A row without a version marks a catalogue that is not to be fetched.
    const sql::Value* installed = first->getValue("wordExVerMd5");
    if (installed == nullptr || installed->isNull()) return;
    if (core::Utf8ToAnsi(installed->asString()) == version) return;
  }

  webapi::WordExBookCatalogRequest catalogRequest(base, engine);
  catalogRequest.setVersion(version);
  if (catalogRequest.get() && catalogRequest.loadReply()) catalogRequest.saveBookCatalog(true);
}

template <typename CatalogRequest>
void RefreshLibrary(core::RunningEngine& engine, const webapi::LibKind& kind,
                    bool (webapi::LibXmlRequest::*saveItems)(bool)) {
  const std::string base = engine.getResourceBaseUrl();
  {
    CatalogRequest catalogRequest(base, engine);
    if (catalogRequest.get() && catalogRequest.loadReply()) catalogRequest.saveCatalog(false);
  }
  // The stored catalogue decides, whether or not this run could refresh it.
  sql::Table catalog(engine.openSystemDatabase().getHandle(), kind.catalogTable,
                     kind.catalogDefinition);
  catalog.open();
  // Example: libXml 'x' and libXml_old 'x' is skipped, and libXml_old '' is skipped. libXml 'y'
  // with libXml_old 'x' fetches the items of 'y'.
  for (int i = 0; i < catalog.recordCount(); ++i) {
    sql::Record* row = catalog.getRecord(i);
    const sql::Value* libId = row->getValue("libId");
    const sql::Value* libXml = row->getValue("libXml");
    const sql::Value* libXmlOld = row->getValue("libXml_old");
    const std::string path = core::Utf8ToAnsi(libXml != nullptr ? libXml->asString() : "");
    const std::string installed =
        core::Utf8ToAnsi(libXmlOld != nullptr ? libXmlOld->asString() : "");
    // A library never downloaded has no items to keep current.
    if (installed.empty() || path == installed) continue;
    webapi::LibXmlRequest itemsRequest(base, engine);
    // A row without a libId column sends id 0.
    itemsRequest.setParams(static_cast<int>(libId != nullptr ? libId->asInteger() : 0), path);
    // libXml_old moves to the new path only after a successful save, so a failed fetch is tried
    // again on a later run.
    if (itemsRequest.get() && itemsRequest.loadReply() && (itemsRequest.*saveItems)(false)) {
      row->setString("libXml_old", core::AnsiToUtf8(path));
      catalog.updateRecord(row);
    }
  }
}

// Runs one piece of the refresh; its failure ends only that piece.
template <typename Piece>
void RunRefreshPiece(const char* name, Piece piece) {
  try {
    piece();
  } catch (const sql::Exception& e) {
    std::fprintf(stderr, "%s refresh: %s\n", name, e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s refresh: %s\n", name, e.what());
  }
}

}  // namespace

void RefreshCatalogsOnce(core::RunningEngine& engine) {
  assert(CurrentlyOn(TID_FILE));
  // Once the flag is set, later book list syncs in this run skip all four pieces.
  if (!engine.bookListSynced) {
    RunRefreshPiece("word-exercise catalogue", [&] { RefreshWordExCatalog(engine); });
    RunRefreshPiece("listening library", [&] {
      RefreshLibrary<webapi::ListenLibCatalogRequest>(engine, webapi::kListenLibKind,
                                                      &webapi::LibXmlRequest::saveListenLibItems);
    });
    RunRefreshPiece("lexicon library", [&] {
      RefreshLibrary<webapi::LexiconLibCatalogRequest>(engine, webapi::kLexiconLibKind,
                                                       &webapi::LibXmlRequest::saveLexiconLibItems);
    });
    RunRefreshPiece("grammar library", [&] {
      RefreshLibrary<webapi::GrammarLibCatalogRequest>(engine, webapi::kGrammarLibKind,
                                                       &webapi::LibXmlRequest::saveGrammarLibItems);
    });
  }
  // Done for this run even when every request failed: the pages must not wait on the network
  // at each synchronisation.
  engine.bookListSynced = true;
}

}  // namespace handlers
