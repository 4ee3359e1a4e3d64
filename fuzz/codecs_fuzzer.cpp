// Base64 decoding (native data handed over by pages) and the request cipher's hex decipher
// (request key headers): the input decoded as it comes, into buffers of exactly the size the
// length functions ask for, and both codecs' round trips.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/codecs.h"
#include "fuzz/fuzz_support.h"

namespace {

// Base64Decode into a heap buffer of exactly Base64DecodedLength bytes.
std::string Decode(const std::string& text) {
  const int capacity = core::Base64DecodedLength(text.c_str());
  if (capacity < 1) fuzz::Fail("decoded length below 1");
  std::unique_ptr<char[]> out(new char[static_cast<size_t>(capacity)]);
  const int count = core::Base64Decode(out.get(), text.c_str());
  if (count < 0 || count >= capacity) fuzz::Fail("decoded count outside the buffer");
  if (out[static_cast<size_t>(count)] != '\0') fuzz::Fail("no terminating zero");
  return std::string(out.get(), static_cast<size_t>(count));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = fuzz::InputText(data, size);
  Decode(input);

  const int count = static_cast<int>(size);
  const int encodedSize = core::Base64EncodedLength(count);
  std::unique_ptr<char[]> encoded(new char[static_cast<size_t>(encodedSize)]);
  if (core::Base64Encode(encoded.get(), data, count) != encodedSize) fuzz::Fail("encoded size");
  if (Decode(encoded.get()) != input) fuzz::Fail("Base64 round trip");

  core::DesDecryptHex(input);
  const std::string hex = core::DesEncryptHex(input);
  const std::string plain = input.substr(0, input.find('\0'));
  if (hex.size() < 10000 && core::DesDecryptHex(hex) != plain) fuzz::Fail("cipher round trip");
  return 0;
}
