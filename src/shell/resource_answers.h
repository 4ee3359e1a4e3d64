#pragma once
// The answers of the local pseudo-origin: MIME types by extension, whole files and byte ranges
// of files. A file answer reads its file as the engine reads the answer, so a
// large file is never held in memory whole. Stateless; any thread (the engine's IO thread).

#include <string>

#include "platform/cef_resource_handler.h"

namespace core {
class RunningEngine;
}

namespace shell {

// The text after the last "." of path (which may lie in a folder name); empty when there is
// no ".".
std::string ExtensionOfPath(const std::string& path);

// The file that an address path of the pseudo-origin names below programFolder (no trailing
// separator): folder + path as the address spells it when that exists, else folder + the path
// percent-decoded. Empty when the folder or the path is empty, when the path holds a zero unit,
// when the form taken holds a ".." segment ("/" or "\" separated) or a zero byte, or when
// neither form exists.
std::string LocalFilePath(const std::string& programFolder, const std::u16string& urlPath);

// True when file, a path that LocalFilePath answered for programFolder, lies inside the web
// application's folder "webteacher" of programFolder (or a folder below it), the one place
// whose ".tpl" files are pages. Only "/" separates names; "." segments and empty ones count
// for nothing, and a ".." segment anywhere answers false.
bool InWebApplicationFolder(const std::string& programFolder, const std::string& file);

// The MIME type of the table for extension (exact, case-sensitive): "tpl", "html" and "htm"
// are "text/html", "css", "js", "jpg", "png", "gif", "wav", "webm" and "swf" their types.
// Empty for any other extension.
std::string MimeTypeForExtension(const std::string& extension);

// The MIME type served for the file at path: the table's for its extension, else what engine's
// file-type detector says, else "text/plain".
std::string MimeTypeOfFile(core::RunningEngine& engine, const std::string& path);

// Status 404 ("Not Found"), "text/plain", no headers and an empty body: the answer for an address
// of the pseudo-origin that the program cannot serve.
CefRefPtr<CefResourceHandler> NotFoundAnswer();

// Status 200 with mimeType and the bytes of the file at path, given back through ScrambleBytes
// when the file holds a scrambled page. Null when path is not a regular file, cannot be opened
// or is empty.
CefRefPtr<CefResourceHandler> FileAnswer(const std::string& path, const std::string& mimeType,
                                         bool scrambled = false);

// Status 206 with mimeType, the headers "Content-Range" ("bytes <start>-<end>/<size>"),
// "Accept-Ranges" ("bytes"), "Content-Length" and "Content-Transfer-Encoding" ("binary") and
// the bytes start to end of the file at path, for a "Range" header value holding "bytes="
// followed by "<start>-<end>" or "<start>-" (to the last byte). A start or end that is not a
// number counts 0; an end past the last byte is cut to it. Null when the value does not have
// that form (several ranges included), the file is not a regular file or cannot be opened, or
// the start lies past the end or past the last byte. scrambled as for FileAnswer.
CefRefPtr<CefResourceHandler> RangeAnswer(const std::string& path, const std::string& mimeType,
                                          const std::string& rangeValue, bool scrambled = false);

}  // namespace shell
