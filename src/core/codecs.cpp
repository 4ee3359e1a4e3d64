/*
 * Implements the shared byte codecs: Base64 to and from zero-terminated C buffers, an incremental
 * MD5 digest, and DES over hex text keyed by one process-wide request key. Base64 callers size
 * their buffers with the matching length function before they encode or decode. Md5 gathers input
 * in a 64-byte buffer and runs each full block through transform. When a digest is asked for, it
 * pads a copy, so update may continue afterwards. The DES key lives in one mutex-guarded object
 * created on first use; each encrypt or decrypt copies its 16 subkeys under the lock and then
 * works without it.
 */
#include "core/codecs.h"

#include <array>
#include <cassert>
#include <climits>
#include <cstring>
#include <mutex>

#ifndef BREVALLE_REQUEST_CIPHER_KEY
// Without a build-time definition the request key starts from kPlaceholderRequestCipherKey; either
// way it must be a string literal of at least 8 bytes, which a static_assert checks.
#define BREVALLE_REQUEST_CIPHER_KEY kPlaceholderRequestCipherKey
#endif

namespace core {

// ---------------------------------------------------------------------------------------------
// Base64

namespace {

// Index i holds the character for the 6-bit value i; encoding only ever indexes it with values 0
// to 63.
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// One past the largest 6-bit value, so it can never be mistaken for a decoded character.
constexpr unsigned char kNotBase64 = 64;

// Value of each byte in the alphabet, kNotBase64 for every other byte.
constexpr std::array<unsigned char, 256> MakeDecodeTable() {
  std::array<unsigned char, 256> table{};
  // Every byte starts as kNotBase64, so any byte not in the alphabet, the zero byte included,
  // stops decoding.
  for (auto& value : table) value = kNotBase64;
  // The cast keeps the index within 0..255 where char is signed; all 64 characters are ASCII, so
  // each gets its own entry.
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kBase64Alphabet[i])] = i;
  return table;
}
// Built at compile time, so lookups need no initialization order or lock.
constexpr std::array<unsigned char, 256> kDecodeTable = MakeDecodeTable();

// Largest byte count whose encoding, terminating zero included, still fits in an int.
constexpr int kMaxEncodableBytes = (INT_MAX - 1) / 4 * 3;

// Counts the run of alphabet characters at the start of text. Text must be zero-terminated, since
// the scan stops only at a byte outside the alphabet; a padding '=' also ends the run.
size_t LeadingAlphabetCharacters(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const auto* start = p;
  while (kDecodeTable[*p] != kNotBase64) ++p;  // the terminating zero is not in the alphabet
  return static_cast<size_t>(p - start);
}

}  // namespace

// Answers the buffer size Base64Encode needs, terminating zero included, or -1 when count is too
// large; a negative count is taken as 0 and gives 1. Example: 5 bytes round up to 2 groups, 8
// characters plus the zero, so 9.
int Base64EncodedLength(int count) {
  if (count < 0) count = 0;
  // At the limit, 1,610,612,733 bytes encode to 2,147,483,644 characters plus the zero, still
  // within INT_MAX.
  if (count > kMaxEncodableBytes) return -1;
  return (count + 2) / 3 * 4 + 1;
}

// Writes the padded encoding and a terminating zero into out, which must hold
// Base64EncodedLength(count) bytes. Answers how many bytes it wrote, the zero included; a count
// over the limit writes nothing and answers 0.
int Base64Encode(char* out, const void* bytes, int count) {
  if (count < 0) count = 0;
  if (count > kMaxEncodableBytes) return 0;
  const auto* in = static_cast<const unsigned char*>(bytes);
  char* start = out;
  // The bytes that form whole 3-byte groups; each 24-bit group becomes four 6-bit indexes, high
  // bits first.
  int full = count / 3 * 3;
  for (int i = 0; i < full; i += 3) {
    uint32_t group = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
    out[0] = kBase64Alphabet[group >> 18];
    out[1] = kBase64Alphabet[(group >> 12) & 0x3F];
    out[2] = kBase64Alphabet[(group >> 6) & 0x3F];
    out[3] = kBase64Alphabet[group & 0x3F];
    out += 4;
  }
  // One or two bytes remain. The missing bytes count as zero bits, and each missing byte turns one
  // output character into '='. Example: the single byte 'M' gives "TQ==".
  int rest = count - full;
  if (rest > 0) {
    uint32_t group = uint32_t{in[full]} << 16;
    if (rest == 2) group |= uint32_t{in[full + 1]} << 8;
    out[0] = kBase64Alphabet[group >> 18];
    out[1] = kBase64Alphabet[(group >> 12) & 0x3F];
    out[2] = rest == 2 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=';
    out[3] = '=';
    out += 4;
  }
  *out++ = '\0';
  // Unlike Base64Decode, this count includes the terminating zero.
  return static_cast<int>(out - start);
}

// An upper bound on what Base64Decode writes, terminating zero included: the leading run of
// alphabet characters rounded up to groups of four, three bytes each, plus one. Example: 6
// characters give 2 groups, 7, though only 4 bytes and the zero are written.
int Base64DecodedLength(const char* text) {
  assert(text != nullptr);
  size_t n = LeadingAlphabetCharacters(text);
  return static_cast<int>((n + 3) / 4 * 3 + 1);
}

// Decodes the leading run of alphabet characters of the zero-terminated text into out, then writes
// a zero byte. Answers the decoded byte count without that zero. Everything from the first byte
// outside the alphabet on, padding '=' included, is ignored. out must hold
// Base64DecodedLength(text) bytes.
int Base64Decode(char* out, const char* text) {
  assert(text != nullptr);
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  auto* dst = reinterpret_cast<unsigned char*>(out);
  // Whole groups of four alphabet characters; a byte outside the alphabet has bit 6 set.
  for (;;) {
    // Each character is checked before the next is read, so the loop never reads past the
    // terminating zero.
    unsigned a = kDecodeTable[in[0]];
    if (a == kNotBase64) break;
    unsigned b = kDecodeTable[in[1]];
    if (b == kNotBase64) break;
    unsigned c = kDecodeTable[in[2]];
    if (c == kNotBase64) break;
    unsigned d = kDecodeTable[in[3]];
    if (d == kNotBase64) break;
    uint32_t group = (a << 18) | (b << 12) | (c << 6) | d;
    dst[0] = static_cast<unsigned char>(group >> 16);
    dst[1] = static_cast<unsigned char>(group >> 8);
    dst[2] = static_cast<unsigned char>(group);
    dst += 3;
    in += 4;
  }
  // A last group of 2 or 3 characters gives 1 or 2 bytes; a single character gives nothing.
  size_t rest = LeadingAlphabetCharacters(reinterpret_cast<const char*>(in));
  // The loop stopped inside a group, so at most three alphabet characters remain here. Example:
  // "TWE=" leaves "TWE", whose 18 bits give the bytes 'M' and 'a'. Low bits that do not fill a
  // whole byte are dropped.
  if (rest >= 2) {
    uint32_t group = (uint32_t{kDecodeTable[in[0]]} << 18) | (uint32_t{kDecodeTable[in[1]]} << 12);
    if (rest == 3) group |= uint32_t{kDecodeTable[in[2]]} << 6;
    *dst++ = static_cast<unsigned char>(group >> 16);
    if (rest == 3) *dst++ = static_cast<unsigned char>(group >> 8);
  }
  *dst = 0;
  // The terminating zero is not counted.
  return static_cast<int>(dst - reinterpret_cast<unsigned char*>(out));
}

// ---------------------------------------------------------------------------------------------
// MD5

namespace {

// Reads four bytes as one word with the first byte lowest, the order MD5 takes its message words
// in.
uint32_t LoadLittleEndian32(const unsigned char* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

void StoreLittleEndian32(uint32_t value, unsigned char* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

// s is always between 4 and 23 in this file, so neither shift reaches 32.
uint32_t RotateLeft(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

// One step of round r: a = b + ((a + f(b, c, d) + x + t) <<< s), with
//   round 1: f = (b & c) | (~b & d)      round 2: f = (b & d) | (c & ~d)
//   round 3: f = b ^ c ^ d               round 4: f = c ^ (b | ~d)
inline void Step1(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) {
  // d ^ (b & (c ^ d)) takes the bits of c where b is set and the bits of d elsewhere. That is
  // round 1's f with one operation fewer.
  a = b + RotateLeft(a + (d ^ (b & (c ^ d))) + x + t, s);
}
inline void Step2(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) {
  // The two terms of f share no bits, so they can be added instead of or-ed, which lets
  // the additions run in parallel.
  a = b + RotateLeft(a + x + t + (c & ~d) + (b & d), s);
}
inline void Step3(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) {
  a = b + RotateLeft(a + (b ^ c ^ d) + x + t, s);
}
inline void Step4(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) {
  a = b + RotateLeft(a + (c ^ (b | ~d)) + x + t, s);
}

}  // namespace

// The four chaining words start at MD5's fixed initial values; every message begins from them.
Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

// Mixes one 64-byte block into state_ in 64 steps, four rounds of 16. Each step updates the next
// of a, d, c, b in turn, and each round has its own word order and shift amounts.
void Md5::transform(const unsigned char* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian32(block + 4 * i);
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];

  Step1(a, b, c, d, x[0], 0xd76aa478, 7);
  Step1(d, a, b, c, x[1], 0xe8c7b756, 12);
  Step1(c, d, a, b, x[2], 0x242070db, 17);
  Step1(b, c, d, a, x[3], 0xc1bdceee, 22);
  Step1(a, b, c, d, x[4], 0xf57c0faf, 7);
  Step1(d, a, b, c, x[5], 0x4787c62a, 12);
  Step1(c, d, a, b, x[6], 0xa8304613, 17);
  Step1(b, c, d, a, x[7], 0xfd469501, 22);
  Step1(a, b, c, d, x[8], 0x698098d8, 7);
  Step1(d, a, b, c, x[9], 0x8b44f7af, 12);
  Step1(c, d, a, b, x[10], 0xffff5bb1, 17);
  Step1(b, c, d, a, x[11], 0x895cd7be, 22);
  Step1(a, b, c, d, x[12], 0x6b901122, 7);
  Step1(d, a, b, c, x[13], 0xfd987193, 12);
  Step1(c, d, a, b, x[14], 0xa679438e, 17);
  Step1(b, c, d, a, x[15], 0x49b40821, 22);

  Step2(a, b, c, d, x[1], 0xf61e2562, 5);
  Step2(d, a, b, c, x[6], 0xc040b340, 9);
  Step2(c, d, a, b, x[11], 0x265e5a51, 14);
  Step2(b, c, d, a, x[0], 0xe9b6c7aa, 20);
  Step2(a, b, c, d, x[5], 0xd62f105d, 5);
  Step2(d, a, b, c, x[10], 0x02441453, 9);
  Step2(c, d, a, b, x[15], 0xd8a1e681, 14);
  Step2(b, c, d, a, x[4], 0xe7d3fbc8, 20);
  Step2(a, b, c, d, x[9], 0x21e1cde6, 5);
  Step2(d, a, b, c, x[14], 0xc33707d6, 9);
  Step2(c, d, a, b, x[3], 0xf4d50d87, 14);
  Step2(b, c, d, a, x[8], 0x455a14ed, 20);
  Step2(a, b, c, d, x[13], 0xa9e3e905, 5);
  Step2(d, a, b, c, x[2], 0xfcefa3f8, 9);
  Step2(c, d, a, b, x[7], 0x676f02d9, 14);
  Step2(b, c, d, a, x[12], 0x8d2a4c8a, 20);

  Step3(a, b, c, d, x[5], 0xfffa3942, 4);
  Step3(d, a, b, c, x[8], 0x8771f681, 11);
  Step3(c, d, a, b, x[11], 0x6d9d6122, 16);
  Step3(b, c, d, a, x[14], 0xfde5380c, 23);
  Step3(a, b, c, d, x[1], 0xa4beea44, 4);
  Step3(d, a, b, c, x[4], 0x4bdecfa9, 11);
  Step3(c, d, a, b, x[7], 0xf6bb4b60, 16);
  Step3(b, c, d, a, x[10], 0xbebfbc70, 23);
  Step3(a, b, c, d, x[13], 0x289b7ec6, 4);
  Step3(d, a, b, c, x[0], 0xeaa127fa, 11);
  Step3(c, d, a, b, x[3], 0xd4ef3085, 16);
  Step3(b, c, d, a, x[6], 0x04881d05, 23);
  Step3(a, b, c, d, x[9], 0xd9d4d039, 4);
  Step3(d, a, b, c, x[12], 0xe6db99e5, 11);
  Step3(c, d, a, b, x[15], 0x1fa27cf8, 16);
  Step3(b, c, d, a, x[2], 0xc4ac5665, 23);

  Step4(a, b, c, d, x[0], 0xf4292244, 6);
  Step4(d, a, b, c, x[7], 0x432aff97, 10);
  Step4(c, d, a, b, x[14], 0xab9423a7, 15);
  Step4(b, c, d, a, x[5], 0xfc93a039, 21);
  Step4(a, b, c, d, x[12], 0x655b59c3, 6);
  Step4(d, a, b, c, x[3], 0x8f0ccc92, 10);
  Step4(c, d, a, b, x[10], 0xffeff47d, 15);
  Step4(b, c, d, a, x[1], 0x85845dd1, 21);
  Step4(a, b, c, d, x[8], 0x6fa87e4f, 6);
  Step4(d, a, b, c, x[15], 0xfe2ce6e0, 10);
  Step4(c, d, a, b, x[6], 0xa3014314, 15);
  Step4(b, c, d, a, x[13], 0x4e0811a1, 21);
  Step4(a, b, c, d, x[4], 0xf7537e82, 6);
  Step4(d, a, b, c, x[11], 0xbd3af235, 10);
  Step4(c, d, a, b, x[2], 0x2ad7d2bb, 15);
  Step4(b, c, d, a, x[9], 0xeb86d391, 21);

  // Adding the block's result to the previous state, rather than replacing it, chains each block
  // to all the blocks before it.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

// Appends bytes to the message. It first tops up a partly filled buffer_, then transforms whole
// 64-byte blocks straight from the input, then keeps the remainder. Example: with 10 bytes
// buffered, 100 more add 54 to fill and transform the buffer, and the last 46 stay buffered.
void Md5::update(const void* bytes, size_t count) {
  // An empty update returns before finalized_ is cleared, so a cached digest stays valid.
  if (count == 0) return;
  finalized_ = false;
  const auto* in = static_cast<const unsigned char*>(bytes);
  // The number of bytes already in buffer_, derived from the bit count rather than stored.
  size_t used = static_cast<size_t>(bit_count_ / 8 % 64);
  bit_count_ += static_cast<uint64_t>(count) * 8;
  if (used > 0) {
    size_t take = count < 64 - used ? count : 64 - used;
    std::memcpy(buffer_ + used, in, take);
    in += take;
    count -= take;
    // Still short of a block: the input fits in the buffer and nothing is transformed.
    if (used + take < 64) return;
    transform(buffer_);
  }
  for (; count >= 64; in += 64, count -= 64) transform(in);
  std::memcpy(buffer_, in, count);
}

void Md5::update(const std::string& text) { update(text.data(), text.size()); }

// Answers the digest of everything added so far as 32 lower-case hex digits. It is computed once
// and kept in digest_ until the next non-empty update.
std::string Md5::hexdigest() {
  if (!finalized_) {
    // Pad a copy, so that more data can still be added to the message: a 1 bit, zeros up to
    // 56 bytes modulo 64, then the message length in bits, little-endian.
    Md5 padded = *this;
    unsigned char tail[72] = {0x80};
    size_t used = static_cast<size_t>(bit_count_ / 8 % 64);
    // Padding brings the length to 56 modulo 64, so the 8 length bytes complete a block; from 56
    // used bytes on, a further block is needed. Example: used 10 gives pad 46 and a 54-byte tail;
    // used 60 gives pad 60 and 68 bytes. tail fits the largest case, 64 + 8.
    size_t pad = used < 56 ? 56 - used : 120 - used;
    // The length comes from this object's bit_count_, before padded.update adds the tail to
    // padded's own count.
    for (int i = 0; i < 8; ++i) tail[pad + i] = static_cast<unsigned char>(bit_count_ >> (8 * i));
    padded.update(tail, pad + 8);
    for (int i = 0; i < 4; ++i) StoreLittleEndian32(padded.state_[i], digest_ + 4 * i);
    finalized_ = true;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string out(32, '0');
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = kHex[digest_[i] >> 4];
    out[2 * i + 1] = kHex[digest_[i] & 0x0F];
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// DES

namespace {

// Tables of FIPS 46-3. Bit 1 is the most significant bit of the input.
// clang-format off
constexpr unsigned char kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2,
    60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6,
    64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17,  9, 1,
    59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5,
    63, 55, 47, 39, 31, 23, 15, 7};
constexpr unsigned char kFinalPermutation[64] = {
    40, 8, 48, 16, 56, 24, 64, 32,
    39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30,
    37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28,
    35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26,
    33, 1, 41,  9, 49, 17, 57, 25};
constexpr unsigned char kExpansion[48] = {
    32,  1,  2,  3,  4,  5,
     4,  5,  6,  7,  8,  9,
     8,  9, 10, 11, 12, 13,
    12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21,
    20, 21, 22, 23, 24, 25,
    24, 25, 26, 27, 28, 29,
    28, 29, 30, 31, 32,  1};
constexpr unsigned char kPermutation[32] = {
    16,  7, 20, 21,
    29, 12, 28, 17,
     1, 15, 23, 26,
     5, 18, 31, 10,
     2,  8, 24, 14,
    32, 27,  3,  9,
    19, 13, 30,  6,
    22, 11,  4, 25};
constexpr unsigned char kPermutedChoice1[56] = {
    57, 49, 41, 33, 25, 17,  9,
     1, 58, 50, 42, 34, 26, 18,
    10,  2, 59, 51, 43, 35, 27,
    19, 11,  3, 60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15,
     7, 62, 54, 46, 38, 30, 22,
    14,  6, 61, 53, 45, 37, 29,
    21, 13,  5, 28, 20, 12,  4};
constexpr unsigned char kPermutedChoice2[48] = {
    14, 17, 11, 24,  1,  5,
     3, 28, 15,  6, 21, 10,
    23, 19, 12,  4, 26,  8,
    16,  7, 27, 20, 13,  2,
    41, 52, 31, 37, 47, 55,
    30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53,
    46, 42, 50, 36, 29, 32};
constexpr int kKeyShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// Row r (0 to 3) of box b is kSBoxes[b][16 * r .. 16 * r + 15].
constexpr unsigned char kSBoxes[8][64] = {
    {14,  4, 13,  1,  2, 15, 11,  8,  3, 10,  6, 12,  5,  9,  0,  7,
      0, 15,  7,  4, 14,  2, 13,  1, 10,  6, 12, 11,  9,  5,  3,  8,
      4,  1, 14,  8, 13,  6,  2, 11, 15, 12,  9,  7,  3, 10,  5,  0,
     15, 12,  8,  2,  4,  9,  1,  7,  5, 11,  3, 14, 10,  0,  6, 13},
    {15,  1,  8, 14,  6, 11,  3,  4,  9,  7,  2, 13, 12,  0,  5, 10,
      3, 13,  4,  7, 15,  2,  8, 14, 12,  0,  1, 10,  6,  9, 11,  5,
      0, 14,  7, 11, 10,  4, 13,  1,  5,  8, 12,  6,  9,  3,  2, 15,
     13,  8, 10,  1,  3, 15,  4,  2, 11,  6,  7, 12,  0,  5, 14,  9},
    {10,  0,  9, 14,  6,  3, 15,  5,  1, 13, 12,  7, 11,  4,  2,  8,
     13,  7,  0,  9,  3,  4,  6, 10,  2,  8,  5, 14, 12, 11, 15,  1,
     13,  6,  4,  9,  8, 15,  3,  0, 11,  1,  2, 12,  5, 10, 14,  7,
      1, 10, 13,  0,  6,  9,  8,  7,  4, 15, 14,  3, 11,  5,  2, 12},
    { 7, 13, 14,  3,  0,  6,  9, 10,  1,  2,  8,  5, 11, 12,  4, 15,
     13,  8, 11,  5,  6, 15,  0,  3,  4,  7,  2, 12,  1, 10, 14,  9,
     10,  6,  9,  0, 12, 11,  7, 13, 15,  1,  3, 14,  5,  2,  8,  4,
      3, 15,  0,  6, 10,  1, 13,  8,  9,  4,  5, 11, 12,  7,  2, 14},
    { 2, 12,  4,  1,  7, 10, 11,  6,  8,  5,  3, 15, 13,  0, 14,  9,
     14, 11,  2, 12,  4,  7, 13,  1,  5,  0, 15, 10,  3,  9,  8,  6,
      4,  2,  1, 11, 10, 13,  7,  8, 15,  9, 12,  5,  6,  3,  0, 14,
     11,  8, 12,  7,  1, 14,  2, 13,  6, 15,  0,  9, 10,  4,  5,  3},
    {12,  1, 10, 15,  9,  2,  6,  8,  0, 13,  3,  4, 14,  7,  5, 11,
     10, 15,  4,  2,  7, 12,  9,  5,  6,  1, 13, 14,  0, 11,  3,  8,
      9, 14, 15,  5,  2,  8, 12,  3,  7,  0,  4, 10,  1, 13, 11,  6,
      4,  3,  2, 12,  9,  5, 15, 10, 11, 14,  1,  7,  6,  0,  8, 13},
    { 4, 11,  2, 14, 15,  0,  8, 13,  3, 12,  9,  7,  5, 10,  6,  1,
     13,  0, 11,  7,  4,  9,  1, 10, 14,  3,  5, 12,  2, 15,  8,  6,
      1,  4, 11, 13, 12,  3,  7, 14, 10, 15,  6,  8,  0,  5,  9,  2,
      6, 11, 13,  8,  1,  4, 10,  7,  9,  5,  0, 15, 14,  2,  3, 12},
    {13,  2,  8,  4,  6, 15, 11,  1, 10,  9,  3, 14,  5,  0, 12,  7,
      1, 15, 13,  8, 10,  3,  7,  4, 12,  5,  6, 11,  0, 14,  9,  2,
      7, 11,  4,  1,  9, 12, 14,  2,  0,  6, 10, 13, 15,  3,  5,  8,
      2,  1, 14,  7,  4, 10,  8, 13, 15, 12,  9,  0,  3,  5,  6, 11}};
// clang-format on

// Output bit i (counted from the most significant of `out_bits`) is input bit table[i]
// (counted from 1 at the most significant of `in_bits`).
uint64_t Permute(uint64_t in, const unsigned char* table, int out_bits, int in_bits) {
  // Works for any in_bits up to 64, because table entries count from 1 at the top of in_bits:
  // entry 1 shifts by in_bits - 1, entry in_bits by 0.
  uint64_t out = 0;
  for (int i = 0; i < out_bits; ++i) out = (out << 1) | ((in >> (in_bits - table[i])) & 1);
  return out;
}

using Subkeys = std::array<uint64_t, 16>;  // 48 bits each

// Reads only the first 8 bytes of key, most significant first, and PC-1 keeps 56 of their 64 bits.
// Each round rotates both 28-bit halves left by that round's shift, and PC-2 picks 48 bits of the
// joined halves as the round's subkey.
Subkeys MakeSubkeys(const unsigned char key[8]) {
  uint64_t k = 0;
  for (int i = 0; i < 8; ++i) k = (k << 8) | key[i];
  uint64_t cd = Permute(k, kPermutedChoice1, 56, 64);
  uint32_t c = static_cast<uint32_t>(cd >> 28) & 0x0FFFFFFF;
  uint32_t d = static_cast<uint32_t>(cd) & 0x0FFFFFFF;
  Subkeys subkeys;
  for (int round = 0; round < 16; ++round) {
    int s = kKeyShifts[round];
    // A 28-bit rotation: bits pushed past bit 27 come back at the bottom, and the mask clears
    // everything above.
    c = ((c << s) | (c >> (28 - s))) & 0x0FFFFFFF;
    d = ((d << s) | (d >> (28 - s))) & 0x0FFFFFFF;
    subkeys[round] = Permute((uint64_t{c} << 28) | d, kPermutedChoice2, 48, 56);
  }
  return subkeys;
}

// f(R, K) = P(S(E(R) xor K)).
uint32_t Feistel(uint32_t r, uint64_t subkey) {
  // Expansion gives 48 bits, one 6-bit chunk per S-box, with box 0 in the highest bits at shift
  // 42.
  uint64_t x = Permute(r, kExpansion, 48, 32) ^ subkey;
  uint32_t s = 0;
  for (int box = 0; box < 8; ++box) {
    unsigned six = static_cast<unsigned>(x >> (42 - 6 * box)) & 0x3F;
    // Row from the outer bits, column from the inner four.
    unsigned row = ((six >> 4) & 2) | (six & 1);
    unsigned column = (six >> 1) & 0x0F;
    // Each box gives 4 bits, box 0 ending in the top of the 32-bit result.
    s = (s << 4) | kSBoxes[box][row * 16 + column];
  }
  return static_cast<uint32_t>(Permute(s, kPermutation, 32, 32));
}

// L(i) = R(i-1), R(i) = L(i-1) xor f(R(i-1), K(i)); the output is FP(R16 L16). Deciphering
// runs the same rounds with the subkeys in reverse order.
void DesBlock(const Subkeys& subkeys, bool decipher, unsigned char block[8]) {
  uint64_t in = 0;
  for (int i = 0; i < 8; ++i) in = (in << 8) | block[i];
  uint64_t permuted = Permute(in, kInitialPermutation, 64, 64);
  uint32_t l = static_cast<uint32_t>(permuted >> 32);
  uint32_t r = static_cast<uint32_t>(permuted);
  for (int round = 0; round < 16; ++round) {
    uint32_t next = l ^ Feistel(r, subkeys[decipher ? 15 - round : round]);
    l = r;
    r = next;
  }
  // After the sixteenth round the halves are joined with r first, which undoes that round's swap
  // as the cipher requires.
  uint64_t out = Permute((uint64_t{r} << 32) | l, kFinalPermutation, 64, 64);
  for (int i = 7; i >= 0; --i, out >>= 8) block[i] = static_cast<unsigned char>(out);
}

// Holds the one process-wide key both as given and as derived subkeys, so the two always match
// under the mutex.
struct CipherKey {
  std::mutex mutex;
  std::string text;  // guarded by mutex
  Subkeys subkeys;   // guarded by mutex
};

// The caller holds key.mutex unless the key is not yet shared. text must hold at least 8 bytes,
// since MakeSubkeys reads 8.
void SetKey(CipherKey& key, const std::string& text) {
  key.text = text;
  key.subkeys = MakeSubkeys(reinterpret_cast<const unsigned char*>(text.data()));
}

// Created on first use, and the static initialization runs once even when several threads call.
// The object is never deleted, so code that runs during exit can still use it.
CipherKey& RequestKey() {
  static CipherKey* key = [] {
    auto* fresh = new CipherKey;  // lives for the whole process, also during exit
    SetKey(*fresh, BREVALLE_REQUEST_CIPHER_KEY);
    return fresh;
  }();
  return *key;
}

// Copies the subkeys under the lock, so a whole DesEcb run uses one key even if
// SetRequestCipherKey replaces it meanwhile.
Subkeys CurrentSubkeys() {
  CipherKey& key = RequestKey();
  std::lock_guard<std::mutex> lock(key.mutex);
  return key.subkeys;
}

// Runs DES over `bytes` in place, 8 bytes at a time; the size must be a multiple of 8.
void DesEcb(std::string& bytes, bool decipher) {
  Subkeys subkeys = CurrentSubkeys();
  for (size_t i = 0; i < bytes.size(); i += 8) {
    DesBlock(subkeys, decipher, reinterpret_cast<unsigned char*>(&bytes[i]));
  }
}

// Hex accepted by DesDecryptHex stays below this length: at most 9,998 digits, 4,999 bytes.
constexpr size_t kMaxDecipherHex = 10000;

}  // namespace

// sizeof counts the string literal's terminating zero, hence the - 1. Like any key set later, the
// built-in key must give 8 bytes.
static_assert(sizeof(BREVALLE_REQUEST_CIPHER_KEY) - 1 >= 8, "a DES key needs 8 bytes");

// Replaces the key for every later DES call. With fewer than 8 bytes it answers false and keeps
// the old key. Bytes after the eighth are kept in the text but do not change the subkeys.
bool SetRequestCipherKey(const std::string& key) {
  if (key.size() < 8) return false;
  CipherKey& current = RequestKey();
  std::lock_guard<std::mutex> lock(current.mutex);
  SetKey(current, key);
  return true;
}

// Answers a copy taken under the lock, so the caller never sees a key that is half replaced.
std::string RequestCipherKey() {
  CipherKey& key = RequestKey();
  std::lock_guard<std::mutex> lock(key.mutex);
  return key.text;
}

// Enciphers text padded with zero bytes to whole 8-byte blocks and answers upper-case hex, two
// digits a byte. Example: 5 bytes become one block, 16 hex digits; 9 bytes become two blocks, 32
// digits. Empty text answers empty.
std::string DesEncryptHex(const std::string& text) {
  if (text.empty()) return "";
  std::string bytes = text;
  bytes.resize((text.size() + 7) / 8 * 8, '\0');
  DesEcb(bytes, false);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
  }
  return out;
}

// Reverses DesEncryptHex. Answers empty for empty, odd-length or overlong hex. Digits may be
// either case; any other character counts as 0.
std::string DesDecryptHex(const std::string& hex) {
  if (hex.empty() || hex.size() >= kMaxDecipherHex || hex.size() % 2 != 0) return "";
  auto digit = [](char c) -> unsigned {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return 0;
  };
  // Bytes that do not fill whole blocks are padded with zeros. Example: 6 digits give 3 bytes in
  // one 8-byte block.
  std::string bytes((hex.size() / 2 + 7) / 8 * 8, '\0');
  for (size_t i = 0; i < hex.size() / 2; ++i) {
    bytes[i] = static_cast<char>(digit(hex[2 * i]) * 16 + digit(hex[2 * i + 1]));
  }
  DesEcb(bytes, true);
  // The result ends at the first zero byte. That drops the padding DesEncryptHex added, and it
  // also cuts off a text that itself held a zero byte.
  return bytes.substr(0, bytes.find('\0'));
}

}  // namespace core
