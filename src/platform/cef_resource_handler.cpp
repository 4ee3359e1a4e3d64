/*
 * Implements the in-memory reader, the response head and the stream handler; the handler writes
 * its stored head into the engine's response, then serves the body as one-byte items from its
 * reader until Read gives nothing.
 */
#include "platform/cef_resource_handler.h"

#include <algorithm>
#include <cstring>
#include <utility>

CefRefPtr<CefStreamReader> CefStreamReader::CreateForData(const void* data, size_t size) {
  // Null with size 0 still gives a reader, empty and at its end.
  if (data == nullptr && size > 0) return nullptr;
  CefRefPtr<CefStreamReader> reader(new CefStreamReader);
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (size > 0) reader->bytes_.assign(bytes, bytes + size);
  return reader;
}

size_t CefStreamReader::Read(void* ptr, size_t size, size_t n) {
  if (size == 0 || ptr == nullptr) return 0;
  // Only whole items count: with 7 bytes left, size 3 and n 5, this gives min(5, 2) = 2 items,
  // which is six bytes.
  size_t items = std::min(n, (bytes_.size() - position_) / size);
  std::memcpy(ptr, bytes_.data() + position_, items * size);
  position_ += items * size;
  return items;
}

CefRefPtr<CefResponse> CefResponse::Create() { return CefRefPtr<CefResponse>(new CefResponse); }

CefStreamResourceHandler::CefStreamResourceHandler(const std::u16string& mimeType,
                                                   CefRefPtr<CefStreamReader> stream)
    : CefStreamResourceHandler(200, u"", mimeType, {}, std::move(stream)) {}

CefStreamResourceHandler::CefStreamResourceHandler(int statusCode, const std::u16string& statusText,
                                                   const std::u16string& mimeType,
                                                   const CefResponse::HeaderMap& headers,
                                                   CefRefPtr<CefStreamReader> stream)
    : status_(statusCode),
      statusText_(statusText),
      mimeType_(mimeType),
      headers_(headers),
      stream_(std::move(stream)) {}

void CefStreamResourceHandler::GetResponseHeaders(CefRefPtr<CefResponse> response,
                                                  int64_t& responseLength) {
  response->SetStatus(status_);
  response->SetStatusText(statusText_);
  response->SetMimeType(mimeType_);
  if (!headers_.empty()) response->SetHeaderMap(headers_);
  // -1 tells the engine to keep reading until ReadResponse answers false.
  responseLength = -1;
}

bool CefStreamResourceHandler::ReadResponse(void* dataOut, int bytesToRead, int& bytesRead) {
  bytesRead = 0;
  if (!stream_ || bytesToRead <= 0) return false;
  // An item size of 1 makes the item count equal the byte count; a read of 0 bytes is how the end
  // of the stream shows.
  bytesRead = static_cast<int>(stream_->Read(dataOut, 1, static_cast<size_t>(bytesToRead)));
  return bytesRead > 0;
}
