/*
 * Portable SHA-1 helpers built on TSHA1Context and the block-reading SHA1OfFile: hashing a buffer,
 * hashing a file with a throwaway block, and converting digests to and from hexadecimal text.
 */
#include "platform/sha1.h"

namespace kiv {

TSHA1Digest SHA1OfBuffer(std::string_view data) {
  TSHA1Context context;
  context.Update(data.data(), data.size());
  return context.Final();
}

std::string SHA1ToHex(const TSHA1Digest& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(40);
  for (std::uint8_t byte : digest) {
    // High nibble first: byte 0xa5 becomes "a5".
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

TSHA1Digest SHA1OfFile(const std::string& path, bool* opened) {
  // An empty block that the reading overload grows to kSHA1FileBlock. It is freed on return.
  std::vector<unsigned char> block;
  return SHA1OfFile(path, block, opened);
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool SHA1FromHex(std::string_view hex, TSHA1Digest& digest) {
  if (hex.size() != 2 * digest.size()) return false;
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const int high = HexValue(hex[2 * i]), low = HexValue(hex[2 * i + 1]);
    // Bytes before the bad digit have already been written into `digest`.
    if (high < 0 || low < 0) return false;
    digest[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return true;
}

}  // namespace kiv
