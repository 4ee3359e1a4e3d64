#pragma once
// Cached pictures: how a page shows a picture the server names by address, from its local copy
// under the program folder or from the server. Reads the page engine (PageEngine()) and the
// file system; any rendering thread.

#include <string>

namespace tmpl {
class Row;
}  // namespace tmpl

namespace pages {

class PageRequest;

// The folder of the program folder that holds a kind of picture.
enum class PictureFolder { kContest, kBook, kBookExt, kPhonics, kDubbing, kTopic };

// How a page shows one picture: from its local copy, or from the server with the local address
// as the fallback.
struct CachedPicture {
  bool hasPic = false;
  std::string local;  // the local copy's address relative to the page
  std::string web;    // the full remote address; empty when the local copy is used
};

// What makes a cached file count as the picture's local copy.
enum class PictureTest {
  kImage,   // it is a file and an image (core::IsImageFile): the rule of almost every page
  kExists,  // it is a file (the dubbing list)
};

// The picture at address (false, "", "" for an empty address). An address without "http://"
// is taken relative to the server base URL. The local copy is the regular file of the address's
// file name in folder; an address whose file name is empty, "." or ".." has none. When the copy
// passes test hasPic is true and web stays empty, otherwise web is the full remote address.
// local is set either way.
CachedPicture DescribeCachedPicture(PictureFolder folder, const std::string& address,
                                    PictureTest test = PictureTest::kImage);
// Sets the cells subject + "_HAS_PIC", "_IMG_LOCAL" and "_IMG_WEB" of row (subject "BOOK"
// gives BOOK_HAS_PIC, BOOK_IMG_LOCAL, BOOK_IMG_WEB).
void SetPictureCells(tmpl::Row& row, const std::string& subject, const CachedPicture& picture);
// The same for the page variables of request; CachedPicture{} gives the "no picture" values.
void SetPictureParams(PageRequest& request, const std::string& subject,
                      const CachedPicture& picture);

}  // namespace pages
