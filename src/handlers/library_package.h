#pragma once
// The item libraries' bookkeeping of files on disk: importing an unpacked library package into
// its item table, marking one item's content or audio file as present, and clearing the marks
// of files gone from disk. Any thread (the
// package-download pool's); each call takes the system database itself.

#include <string>

#include "core/running_engine.h"
#include "webapi/lib_catalog_request.h"

namespace handlers {

// library is "ListenLib", "LexiconLib" or "GrammarLib". Reads the library's item XML at xmlPath
// and enters every item of every book's first "list" into the kind's item table, each book in
// one transaction: an item already stored under its (libId, bookId, itemId) is rewritten as a
// new one would be, keeping only its hitCount. Then the catalogue row of the XML's libId gets
// libXml_old = libXml. Answers "OVT_OK" once that row was written; "OVT_ERROR" for a missing
// file, another library name, a closed system database, unreadable XML or one without the root
// "xml", no catalogue row for the libId, or a database failure (books committed before stay).
std::string ImportLibraryPackage(core::RunningEngine& engine, const std::string& library,
                                 const std::string& xmlPath);

enum class LibraryItemFile { kContent, kAudio };

// Marks the file of item row rowId (_ID) of library's item table as present: itemCnt_old =
// itemCnt for the content, itemMp3_old = itemMp3 for the audio. An unknown library or row, a
// closed database or a database failure changes nothing and is not reported.
void MarkLibraryItemFile(core::RunningEngine& engine, const std::string& library, int rowId,
                         LibraryItemFile which);

// For every library of kind whose catalogue row has a libXml_old, clears the recorded path of
// each item file gone from "unit_zip_dl": itemCnt_old of a present content whose file is
// missing, itemMp3_old of a present audio whose WAV file (the ".mp3" name with ".wav") is
// missing; only items whose content is recorded present are looked at. Throws sql::Exception
// for a closed system database or a database failure (rows written before stay written).
void ClearMissingLibraryFiles(core::RunningEngine& engine, const webapi::LibKind& kind);

}  // namespace handlers
