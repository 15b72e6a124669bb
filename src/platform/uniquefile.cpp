/*
 * Creates temporary files exclusively under random names, drawing a new name each time creation
 * fails.
 */
#include "platform/uniquefile.h"

#include <chrono>
#include <cstdint>
#include <random>

#include "platform/exception.h"

namespace kiv {

std::string RandomNamePart() {
  std::random_device device;
  // Two 32-bit draws fill 64 bits, and the result is XORed with the steady clock's tick count.
  const std::uint64_t value =
      ((static_cast<std::uint64_t>(device()) << 32) | device()) ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  // Shifts from 60 down to 0 in steps of 4 give 16 digits, most significant first.
  for (int shift = 60; shift >= 0; shift -= 4) text.push_back(kDigits[(value >> shift) & 15]);
  return text;
}

std::unique_ptr<TFileStream> CreateUniqueFile(const std::string& prefix, const std::string& suffix) {
  constexpr int kAttempts = 8;
  for (int attempt = 1;; ++attempt) {
    try {
      return std::make_unique<TFileStream>(prefix + RandomNamePart() + suffix, TFileStream::fmCreateNew);
    } catch (const EFCreateError&) {
      // The first seven failures are swallowed and a new name is drawn; the eighth is rethrown.
      if (attempt == kAttempts) throw;
    }
  }
}

}  // namespace kiv
