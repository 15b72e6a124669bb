/*
 * Reads and writes the one-line launcher release list, takes the published build from a
 * signature's trusted comment, and hashes files with libsodium's SHA-256. FormatLauncherRelease
 * and ReadLauncherReleaseText share one layout: build, 64-digit lower-case hex SHA-256, decimal
 * length and path, separated by single spaces. The reader splits the line only at its first three
 * spaces, so the path keeps any spaces it holds. FileSHA256 writes the same hex form the reader
 * requires.
 */
#include "update/launcherrelease.h"

#include <sodium.h>

#include <vector>

#include "core/minisign.h"
#include "platform/filestream.h"
#include "update/filecomparation.h"

namespace kiv {
namespace {

bool IsLowerHex(const std::string& text) {
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

std::string FormatLauncherRelease(const TLauncherRelease& release) {
  return BuildVersionText(release.Build) + " " + release.SHA256 + " " + std::to_string(release.Length) + " " +
         release.Path + "\n";
}

std::optional<TLauncherRelease> ReadLauncherReleaseText(const std::string& text) {
  // Exactly one "\n" is allowed, and only as the last character; an empty text, a missing final
  // newline or a second line all give nothing.
  if (text.empty() || text.back() != '\n' || text.find('\n') != text.size() - 1) return std::nullopt;
  const std::string line = text.substr(0, text.size() - 1);
  const std::size_t first = line.find(' ');
  if (first == std::string::npos) return std::nullopt;
  const std::size_t second = line.find(' ', first + 1);
  if (second == std::string::npos) return std::nullopt;
  const std::size_t third = line.find(' ', second + 1);
  if (third == std::string::npos) return std::nullopt;
  TLauncherRelease release;
  const std::optional<TBuildVersion> build = ParseBuildVersion(line.substr(0, first));
  if (!build) return std::nullopt;
  release.Build = *build;
  release.SHA256 = line.substr(first + 1, second - first - 1);
  // A SHA-256 is 32 bytes, so 64 digits; upper-case hex is refused, not folded.
  if (release.SHA256.size() != 64 || !IsLowerHex(release.SHA256)) return std::nullopt;
  const std::string length = line.substr(second + 1, third - second - 1);
  // At most 18 digits keeps std::stoll below the int64 maximum, which has 19 digits, so it cannot
  // overflow. Signs and blanks are refused by the digit check.
  if (length.empty() || length.size() > 18 || length.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  release.Length = std::stoll(length);
  release.Path = line.substr(third + 1);
  // A trailing "\r" (a CRLF line) makes the path invalid, as does any path for which
  // UnsafePathReason gives a reason.
  if (release.Path.empty() || release.Path.find('\r') != std::string::npos || !UnsafePathReason(release.Path).Empty())
    return std::nullopt;
  return release;
}

std::optional<TBuildVersion> LauncherBuildOfTrustedComment(const std::string& comment) {
  const std::optional<std::string> word = TrustedCommentValue(comment, kLauncherBuildCommentKey);
  return word ? ParseBuildVersion(*word) : std::nullopt;
}

std::string FileSHA256(const std::string& path) {
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  TFileStream file(path, TFileStream::fmOpenRead);
  // Reads in 64 KiB chunks until Read returns 0, so a large package is never held whole in memory.
  std::vector<unsigned char> buffer(65536);
  for (;;) {
    const std::size_t got = file.Read(buffer.data(), buffer.size());
    if (got == 0) break;
    crypto_hash_sha256_update(&state, buffer.data(), got);
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  // High nibble first, so each of the 32 digest bytes gives two characters and the result is the
  // 64-digit form ReadLauncherReleaseText accepts.
  for (const unsigned char byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

}  // namespace kiv
