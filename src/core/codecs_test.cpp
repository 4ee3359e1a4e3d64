/*
 * Checks the Base64 functions, the Md5 class and the request cipher against fixed vectors, and
 * against libcrypto as an oracle on random input from fixed seeds, so any failure repeats. The
 * Encode and Decode helpers size their buffers from the length functions and check the count and
 * the terminating zero, so every case also tests that buffer contract. The RequestCipher fixture
 * sets a test key before each cipher test and puts the previous key back afterwards, because the
 * cipher key is process-wide state that every test shares.
 */
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#define OPENSSL_SUPPRESS_DEPRECATED  // the single-DES block functions serve as the oracle
#include <gtest/gtest.h>
#include <openssl/des.h>
#include <openssl/evp.h>

#include "core/codecs.h"

namespace core {
namespace {

std::string Encode(const std::string& bytes) {
  // The buffer is exactly Base64EncodedLength bytes, and the encoder must fill all of it. For
  // example, 4 bytes give ((4 + 2) / 3) * 4 + 1 = 9, the last being the zero.
  std::vector<char> out(static_cast<size_t>(Base64EncodedLength(static_cast<int>(bytes.size()))));
  int written = Base64Encode(out.data(), bytes.data(), static_cast<int>(bytes.size()));
  EXPECT_EQ(written, static_cast<int>(out.size()));
  EXPECT_EQ(out.back(), '\0');
  // Building the string from the pointer stops at the zero that the checks above placed at the
  // end.
  return std::string(out.data());
}

// Decodes into a buffer of exactly Base64DecodedLength bytes, so that writing past it is
// caught by the address sanitizer.
std::string Decode(const std::string& text) {
  std::vector<char> out(static_cast<size_t>(Base64DecodedLength(text.c_str())));
  int count = Base64Decode(out.data(), text.c_str());
  EXPECT_GE(count, 0);
  // A count below the buffer size leaves room for the zero. The string is built with an explicit
  // count, so decoded zero bytes survive.
  EXPECT_LT(static_cast<size_t>(count), out.size());
  EXPECT_EQ(out[static_cast<size_t>(count)], '\0');
  return std::string(out.data(), static_cast<size_t>(count));
}

TEST(Base64, Rfc4648Vectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  // Each vector checks the length formula, the encoding, and the decoding of the padded form,
  // where decoding stops at the first "=".
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(Base64EncodedLength(static_cast<int>(plain.size())),
              static_cast<int>(encoded.size()) + 1);
    EXPECT_EQ(Encode(plain), encoded);
    EXPECT_EQ(Decode(encoded), plain);
  }
}

TEST(Base64, DecodingStopsAtTheFirstByteOutsideTheAlphabet) {
  struct Case {
    std::string text;
    std::string bytes;
    int buffer;  // Base64DecodedLength
  };
  // The buffer column follows ((n + 3) / 4) * 3 + 1 over the leading alphabet characters. For
  // example, "Zm9vYg==Zm9v" has n = 6, giving 7, and "Zg" has n = 2, giving 4.
  const Case cases[] = {
      {"Zm9v\nYmFy", "foo", 4},  // a text broken into lines decodes its first line only
      {"Zm9vYg==Zm9v", "foob", 7},
      {"Zm9v YmFy", "foo", 4},
      {"=Zm9v", "", 1},
      {" Zm9v", "", 1},
      {"\xD6\xD0", "", 1},
      {"Zg", "f", 4},  // padding is not needed
      {"Zm8", "fo", 4},
      {"Zm9vY", "foo", 7},  // a last single character gives nothing
      {"-_", "", 1},        // the URL-safe alphabet is not this one
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64DecodedLength(c.text.c_str()), c.buffer) << c.text;
    EXPECT_EQ(Decode(c.text), c.bytes) << c.text;
  }
}

TEST(Base64, OutOfRangeCounts) {
  EXPECT_EQ(Base64EncodedLength(0), 1);
  EXPECT_EQ(Base64EncodedLength(-5), 1);
  char out[4] = {'x', 'x', 'x', 'x'};
  // A negative count acts as zero, so only the terminating zero is written.
  EXPECT_EQ(Base64Encode(out, "abc", -5), 1);
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(Base64EncodedLength(INT_MAX), -1);
  out[0] = 'x';
  // The too-large count must leave out[0] untouched, so the 4-byte buffer is never overrun.
  EXPECT_EQ(Base64Encode(out, "abc", INT_MAX), 0);
  EXPECT_EQ(out[0], 'x');
}

TEST(Base64, RandomBytesMatchLibcryptoAndRoundTrip) {
  std::mt19937 rng(7);
  for (int length = 0; length <= 200; ++length) {
    std::string bytes(static_cast<size_t>(length), '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    // EVP_EncodeBlock writes a terminating zero, hence the + 1. Lengths 0 to 200 cover every
    // remainder of the length modulo 3.
    std::vector<unsigned char> oracle(static_cast<size_t>(4 * ((length + 2) / 3) + 1));
    EVP_EncodeBlock(oracle.data(), reinterpret_cast<const unsigned char*>(bytes.data()), length);
    std::string encoded = Encode(bytes);
    EXPECT_EQ(encoded, reinterpret_cast<const char*>(oracle.data())) << length;
    EXPECT_EQ(Decode(encoded), bytes) << length;
  }
}

std::string LibcryptoMd5(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr);
  // Lower-case digits, to compare directly with hexdigest.
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0F];
  }
  return hex;
}

TEST(Md5, Rfc1321Vectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [message, digest] : vectors) {
    Md5 md5;
    md5.update(message);
    EXPECT_EQ(md5.hexdigest(), digest) << message;
    // A second call with no new data must answer the same digest.
    EXPECT_EQ(md5.hexdigest(), digest) << "second call, " << message;
  }
}

TEST(Md5, DataAddedAfterADigestExtendsTheMessage) {
  Md5 md5;
  md5.update("ab", 2);
  // The digest of "ab"; adding "c" must then answer the digest of "abc", the same as in the
  // vectors.
  EXPECT_EQ(md5.hexdigest(), "187ef4436122d1cc2f40dc2b92f0eba0");
  md5.update(std::string("c"));
  EXPECT_EQ(md5.hexdigest(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5, RandomMessagesInRandomPiecesMatchLibcrypto) {
  std::mt19937 rng(11);
  std::vector<size_t> lengths;
  for (size_t length = 0; length <= 300; ++length) lengths.push_back(length);
  lengths.push_back(100000);
  for (size_t length : lengths) {
    std::string message(length, '\0');
    for (char& c : message) c = static_cast<char>(rng());
    Md5 md5;
    for (size_t at = 0; at < length;) {
      // Pieces of 0 to 149 bytes, empty updates included, cross the 64-byte block boundaries at
      // varying offsets. The 100000-byte message runs through many blocks.
      size_t piece = std::min<size_t>(length - at, rng() % 150);
      md5.update(message.data() + at, piece);
      at += piece;
    }
    EXPECT_EQ(md5.hexdigest(), LibcryptoMd5(message)) << length;
  }
}

// Sets a test key for the test and puts the previous key back.
class RequestCipher : public ::testing::Test {
 protected:
  // Ten characters like the service's keys. Only the first 8 become the DES key.
  static constexpr char kTestKey[] = "TestKey#42";
  void SetUp() override {
    previous_ = RequestCipherKey();
    // previous_ is read before the key changes, so TearDown can restore it even after a failed
    // test.
    ASSERT_TRUE(SetRequestCipherKey(kTestKey));
  }
  void TearDown() override { SetRequestCipherKey(previous_); }

 private:
  std::string previous_;
};

std::string LibcryptoDesEcbHex(const std::string& key, std::string bytes) {
  DES_cblock key_block;
  std::memcpy(key_block, key.data(), 8);
  DES_key_schedule schedule;
  // The unchecked call ignores parity bits, so any 8 random bytes serve as a key here too.
  DES_set_key_unchecked(&key_block, &schedule);
  // Zero padding to whole blocks: 9 bytes become 16.
  bytes.resize((bytes.size() + 7) / 8 * 8, '\0');
  std::string hex;
  for (size_t i = 0; i < bytes.size(); i += 8) {
    DES_cblock in, out;
    std::memcpy(in, bytes.data() + i, 8);
    DES_ecb_encrypt(&in, &out, &schedule, DES_ENCRYPT);
    char digits[17];
    // Each snprintf writes two digits and a zero; the next call overwrites that zero, and the last
    // one ends the 16-digit string.
    for (int j = 0; j < 8; ++j) std::snprintf(digits + 2 * j, 3, "%02X", out[j]);
    hex += digits;
  }
  return hex;
}

TEST_F(RequestCipher, Fips46Vector) {
  // An 8-byte key with no trailing characters; TearDown restores the fixture's key.
  ASSERT_TRUE(SetRequestCipherKey("\x13\x34\x57\x79\x9B\xBC\xDF\xF1"));
  const std::string plain = "\x01\x23\x45\x67\x89\xAB\xCD\xEF";
  EXPECT_EQ(DesEncryptHex(plain), "85E813540F0AB405");
  EXPECT_EQ(DesDecryptHex("85E813540F0AB405"), plain);
  EXPECT_EQ(DesDecryptHex("85e813540f0ab405"), plain);  // lower-case digits read alike
}

TEST_F(RequestCipher, BlockCountsAndRoundTrips) {
  struct Case {
    std::string text;
    size_t digits;
  };
  // There are 16 digits per 8-byte block. For example, 99 bytes make 13 blocks and 208 digits, and
  // 4992 bytes make 624 blocks and 9984 digits, just under the decoder's 10000 limit.
  const Case cases[] = {
      {"a", 16},
      {"12345678", 16},
      {"123456789", 32},
      {"20150307090500", 32},
      {"\xD6\xD0\xCE\xC4 text", 32},
      {std::string(99, 'x'), 208},
      {std::string(100, 'y'), 208},  // any length, no 100-byte limit
      {std::string(4992, 'z'), 9984},
  };
  for (const auto& c : cases) {
    std::string hex = DesEncryptHex(c.text);
    EXPECT_EQ(hex.size(), c.digits) << c.text;
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
    EXPECT_EQ(DesDecryptHex(hex), c.text) << c.text;
  }
}

TEST_F(RequestCipher, RefusedAndOddInputs) {
  EXPECT_EQ(DesEncryptHex(""), "");
  EXPECT_EQ(DesDecryptHex(""), "");
  EXPECT_EQ(DesDecryptHex(std::string(15, 'A')), "");                   // odd length
  // 5000 bytes make 625 blocks, or exactly 10000 digits, the first length refused.
  EXPECT_EQ(DesDecryptHex(DesEncryptHex(std::string(5000, 'z'))), "");  // 10000 digits
  // A zero byte inside ends the deciphered text.
  EXPECT_EQ(DesDecryptHex(DesEncryptHex(std::string("ab\0cd", 5))), "ab");
  // Characters that are not hex digits read as 0.
  EXPECT_EQ(DesDecryptHex("GG" + std::string(14, 'z')), DesDecryptHex(std::string(16, '0')));
}

TEST_F(RequestCipher, KeySetting) {
  EXPECT_EQ(RequestCipherKey(), kTestKey);
  // Kept to compare against the ciphertext made after each key change.
  std::string enciphered = DesEncryptHex("20150307090500");
  EXPECT_FALSE(SetRequestCipherKey("short"));
  EXPECT_EQ(RequestCipherKey(), kTestKey);
  // Only the first 8 bytes are the DES key.
  ASSERT_TRUE(SetRequestCipherKey("TestKey#99"));
  // This key shares its first 8 bytes with kTestKey, so the ciphertext must not change.
  EXPECT_EQ(DesEncryptHex("20150307090500"), enciphered);
  ASSERT_TRUE(SetRequestCipherKey("OtherKey"));
  EXPECT_NE(DesEncryptHex("20150307090500"), enciphered);
}

TEST_F(RequestCipher, RandomKeysAndTextsMatchLibcrypto) {
  std::mt19937 rng(5);
  for (int round = 0; round < 300; ++round) {
    std::string key(8, '\0');
    for (char& c : key) c = static_cast<char>(rng());
    std::string text(1 + rng() % 64, '\0');
    // Bytes 1 to 255 only, because deciphering ends at the first zero byte and the round trip
    // would otherwise lose text.
    for (char& c : text) c = static_cast<char>(1 + rng() % 255);  // no zero byte inside
    ASSERT_TRUE(SetRequestCipherKey(key));
    std::string hex = DesEncryptHex(text);
    EXPECT_EQ(hex, LibcryptoDesEcbHex(key, text)) << round;
    EXPECT_EQ(DesDecryptHex(hex), text) << round;
  }
}

}  // namespace
}  // namespace core
