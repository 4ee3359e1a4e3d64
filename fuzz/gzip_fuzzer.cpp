// Gzip replies: the input as a stream inflated into buffers of several sizes (GunzipBuffer), and
// as a downloaded reply file read back (ReadGzipFile) with the default bound and a small one.
// The two readers must agree: what the file reader inflates, the buffer reader gives too.

#include <cstdint>
#include <memory>
#include <string>

#include "core/archive.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr size_t kSmallBound = 1000;

bool HasGzipMagic(const std::string& bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
         static_cast<unsigned char>(bytes[1]) == 0x8b;
}

// GunzipBuffer into a heap buffer of exactly capacity bytes, so that a write past it is caught.
int Gunzip(const std::string& in, size_t capacity, std::string* out) {
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[capacity == 0 ? 1 : capacity]);
  size_t length = capacity;
  const int rc = core::GunzipBuffer(reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                                    buffer.get(), &length);
  if (rc == 0 && length > capacity) fuzz::Fail("GunzipBuffer produced more than its room");
  out->assign(reinterpret_cast<char*>(buffer.get()), rc == 0 ? length : 0);
  return rc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ScratchFolder folder;
  const std::string input = fuzz::InputText(data, size);
  std::string inflated;
  for (size_t capacity : {size_t{0}, size_t{1}, size_t{7}, size_t{4096}}) {
    Gunzip(input, capacity, &inflated);
  }

  const std::string path = folder.write("reply.gz", input);
  const std::string text = core::ReadGzipFile(path);
  const std::string bounded = core::ReadGzipFile(path, kSmallBound);
  if (!HasGzipMagic(input)) {
    if (text != input || bounded != input) fuzz::Fail("bytes that are not gzip came back changed");
    return 0;
  }
  if (bounded.size() > kSmallBound && bounded != input) fuzz::Fail("bound passed");
  if (text.empty() || text == input) return 0;  // failed, or taken for plain bytes
  if (!bounded.empty() && bounded != input && bounded != text) fuzz::Fail("bound changed text");
  // The stream ended: a buffer of its inflated size holds all of it.
  if (Gunzip(input, text.size(), &inflated) != 0 || inflated != text) {
    fuzz::Fail("GunzipBuffer disagrees with ReadGzipFile");
  }
  return 0;
}
