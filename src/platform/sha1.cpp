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
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

}  // namespace kiv
