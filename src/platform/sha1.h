#pragma once
// SHA-1 (FIPS 180-1) of byte buffers and files. The digest itself is computed
// by the system's library: OpenSSL's libcrypto outside Windows, CNG
// (BCryptHash family) on Windows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

using TSHA1Digest = std::array<std::uint8_t, 20>;

// Incremental digest: Update() any number of times, then Final() once.
class TSHA1Context {
 public:
  TSHA1Context();
  ~TSHA1Context();
  TSHA1Context(const TSHA1Context&) = delete;
  TSHA1Context& operator=(const TSHA1Context&) = delete;

  void Update(const void* data, std::size_t size);
  TSHA1Digest Final();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

TSHA1Digest SHA1OfBuffer(std::string_view data);

// Bytes SHA1OfFile reads at a time.
inline constexpr std::size_t kSHA1FileBlock = 1 << 20;

// Digest of a file's whole content, read in large blocks. A file that does not
// exist or cannot be opened for reading yields the digest of empty content;
// *opened (when given) tells which case applied. A read error after the file
// was opened raises EOSError.
TSHA1Digest SHA1OfFile(const std::string& path, bool* opened = nullptr);

// The same, reading through `block` (grown to the reading size when smaller),
// which whoever hashes many files keeps from one file to the next: a fresh
// block per file is a fresh mapping of the heap to fault in on some systems
// (under Wine that was most of the time a check spent on small files).
TSHA1Digest SHA1OfFile(const std::string& path, std::vector<unsigned char>& block, bool* opened = nullptr);

// 40 lower-case hexadecimal digits.
std::string SHA1ToHex(const TSHA1Digest& digest);

// Reads exactly 40 hexadecimal digits (either letter case) into `digest`;
// false, with `digest` unspecified, for anything else.
bool SHA1FromHex(std::string_view hex, TSHA1Digest& digest);

}  // namespace kiv
