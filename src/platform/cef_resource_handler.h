#pragma once
// Answers to resource requests in the browser engine stand-in: a byte stream, the response
// head, and the handler the program returns for a request. The engine reads a handler on IO,
// once, from one thread; none of these objects is shared between threads while in use.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/cef_ref.h"

// Reads bytes from an in-memory copy.
class CefStreamReader : public virtual CefBaseRefCounted {
 public:
  // A reader over a copy of size bytes at data; null when data is null and size is not 0.
  static CefRefPtr<CefStreamReader> CreateForData(const void* data, size_t size);

  // Copies up to size * n bytes (whole items of size bytes) to ptr; answers the number of
  // whole items copied, 0 at the end or when size is 0.
  size_t Read(void* ptr, size_t size, size_t n);
  // True once every byte has been read.
  bool Eof() const { return position_ >= bytes_.size(); }

 private:
  CefStreamReader() = default;
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

// The head of an answer: status, status text, MIME type and headers.
class CefResponse : public virtual CefBaseRefCounted {
 public:
  using HeaderMap = std::multimap<std::u16string, std::u16string>;

  // Status 0, everything else empty.
  static CefRefPtr<CefResponse> Create();

  int GetStatus() const { return status_; }
  void SetStatus(int status) { status_ = status; }
  std::u16string GetStatusText() const { return statusText_; }
  void SetStatusText(const std::u16string& text) { statusText_ = text; }
  std::u16string GetMimeType() const { return mimeType_; }
  void SetMimeType(const std::u16string& mimeType) { mimeType_ = mimeType; }
  void GetHeaderMap(HeaderMap& headers) const { headers = headers_; }
  void SetHeaderMap(const HeaderMap& headers) { headers_ = headers; }

 private:
  CefResponse() = default;
  int status_ = 0;
  std::u16string statusText_;
  std::u16string mimeType_;
  HeaderMap headers_;
};

// The program's answer to one request: the engine asks for the head first, then reads the
// body until the handler says there is no more.
class CefResourceHandler : public virtual CefBaseRefCounted {
 public:
  // Fills response; sets responseLength to the body's length, or -1 when it is not declared.
  virtual void GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& responseLength) = 0;
  // Copies up to bytesToRead bytes of the body to dataOut and sets bytesRead. Answers false
  // when the body has ended (bytesRead is then 0).
  virtual bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead) = 0;
};

// An answer made of a status, a status text, a MIME type, headers and a stream for the body.
// The body's length is not declared; the stream is read until it ends.
class CefStreamResourceHandler : public CefResourceHandler {
 public:
  // Status 200, no status text, no headers.
  CefStreamResourceHandler(const std::u16string& mimeType, CefRefPtr<CefStreamReader> stream);
  CefStreamResourceHandler(int statusCode, const std::u16string& statusText,
                           const std::u16string& mimeType, const CefResponse::HeaderMap& headers,
                           CefRefPtr<CefStreamReader> stream);

  void GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& responseLength) override;
  bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead) override;

 private:
  const int status_;
  const std::u16string statusText_;
  const std::u16string mimeType_;
  const CefResponse::HeaderMap headers_;
  const CefRefPtr<CefStreamReader> stream_;  // may be null: an empty body
};
