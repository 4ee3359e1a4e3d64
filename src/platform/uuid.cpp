/*
 * Builds a version-4 UUID from 16 random bytes and prints it as lower-case hexadecimal in the
 * 8-4-4-4-12 layout, and checks that layout for any given text.
 */
#include "platform/uuid.h"

#include <cstdint>
#include <cstdio>
#include <random>

namespace platform {

std::string NewUuidText() {
  // random_device reads the kernel's generator; one per call keeps this free of shared state.
  std::random_device source;
  unsigned char bytes[16];
  // Each 32-bit draw fills four bytes, lowest byte first, so four draws fill all 16.
  for (int i = 0; i < 16; i += 4) {
    const uint32_t r = source();
    for (int j = 0; j < 4; ++j) bytes[i + j] = static_cast<unsigned char>(r >> (8 * j));
  }
  // Four bits are fixed in byte 6 and two in byte 8, which leaves 122 random bits.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  // Room for the 36 characters and the terminating zero; the format always writes exactly 36.
  char text[37];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

bool IsUuidText(const std::string& text) {
  // Only lower-case digits pass, so an upper-case text is refused here.
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

}  // namespace platform
