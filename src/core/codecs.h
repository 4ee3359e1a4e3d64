#pragma once
// Base64 (RFC 4648 alphabet, "=" padding), the MD5 digest (RFC 1321) and the request cipher
// (DES in ECB mode under the key shared with the service). The functions keep no state
// between calls and may run on any thread; an Md5 object belongs to its caller.
//
// The request cipher key is a setting. Its real value is the service's secret and is not
// built in: kPlaceholderRequestCipherKey stands in for it until the program sets the real
// one, either at build time by defining BREVALLE_REQUEST_CIPHER_KEY as a text literal
// (e.g. -DBREVALLE_REQUEST_CIPHER_KEY='"abcdefgh01"' in the compiler flags) or at run time,
// before the first request, with SetRequestCipherKey.

#include <cstddef>
#include <cstdint>
#include <string>

namespace core {

// --- Base64

// Size of the encoder's output buffer for `count` bytes, terminating zero included:
// ((count + 2) / 3) * 4 + 1. A negative count counts as 0; -1 when the size exceeds an int.
int Base64EncodedLength(int count);

// Writes the Base64 form of `count` bytes at `bytes` (no line breaks) and a terminating zero
// into `out`, which must hold Base64EncodedLength(count) bytes. Answers the bytes written,
// zero included. A negative count encodes no bytes; a count whose encoding exceeds an int
// writes nothing and answers 0.
int Base64Encode(char* out, const void* bytes, int count);

// Size of the decoder's output buffer for the zero-terminated `text`, terminating zero
// included: ((n + 3) / 4) * 3 + 1, n being the number of leading alphabet characters.
int Base64DecodedLength(const char* text);

// Decodes the leading alphabet characters of the zero-terminated `text`: decoding stops at
// the first other byte ("=", white space, a line break, the end). Writes the bytes and a
// terminating zero into `out`, which must hold Base64DecodedLength(text) bytes, and answers
// the number of decoded bytes (0 when the text does not start with an alphabet character).
int Base64Decode(char* out, const char* text);

// --- MD5

// An RFC 1321 digest over all bytes given to update, in order.
class Md5 {
 public:
  Md5();

  void update(const void* bytes, size_t count);
  void update(const std::string& text);

  // The digest of everything added so far as 32 lower-case hex digits. More data may be added
  // afterwards; the next call then answers the digest of the longer message.
  std::string hexdigest();

 private:
  void transform(const unsigned char* block);

  uint32_t state_[4];
  uint64_t bit_count_ = 0;
  unsigned char buffer_[64];
  unsigned char digest_[16];
  bool finalized_ = false;  // digest_ holds the digest of the data added so far
};

// --- Request cipher

// Placeholder for the key shared with the service; requests enciphered with it are not
// accepted by the real service.
inline constexpr const char kPlaceholderRequestCipherKey[] = "PLACEHOLD1";

// Makes the first 8 bytes of `key` the request cipher's DES key (the service's keys are
// 10 ASCII characters, of which the last two are unused). Answers false and keeps the
// current key when `key` is shorter than 8 bytes.
bool SetRequestCipherKey(const std::string& key);

// The current request cipher key text.
std::string RequestCipherKey();

// Enciphers the bytes of `text` in 8-byte blocks, the last padded with zero bytes, and
// answers them as upper-case hex (16 digits per block). Any length; "" for an empty text.
std::string DesEncryptHex(const std::string& text);

// Deciphers a text made by DesEncryptHex: the hex digits (any other character counts as 0)
// are read into bytes, deciphered in 8-byte blocks (the last padded with zeros), and answered
// up to the first zero byte. Answers "" for an empty text, an odd length or a text of 10000
// bytes or more.
std::string DesDecryptHex(const std::string& hex);

}  // namespace core
