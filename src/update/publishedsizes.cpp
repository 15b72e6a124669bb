/*
 * Parses and formats the "digest length path" lines of a publication's sizes file and keeps the
 * parsed lengths in a map keyed by path. A lookup returns a length only when the stored digest
 * matches. The two builders turn a length mismatch into the exception, with its message filled in.
 */
#include "update/publishedsizes.h"

#include <string_view>

#include "core/resources.h"
#include "update/filecomparation.h"
#include "update/staging.h"

namespace kiv {
namespace {

bool ParseLine(std::string_view line, TPublishedSize& entry) {
  // 43 is the shortest prefix that can hold 40 hex digits, a blank, one digit and the second
  // blank; the path is checked below.
  if (line.size() < 43 || line[40] != ' ' || !SHA1FromHex(line.substr(0, 40), entry.Digest)) return false;
  line.remove_prefix(41);
  const std::size_t blank = line.find(' ');
  // At most 18 digits keeps the length below 10^18, so the accumulation below cannot overflow
  // int64. A nineteenth digit is refused rather than parsed.
  if (blank == 0 || blank == std::string_view::npos || blank > 18) return false;
  entry.Length = 0;
  for (const char c : line.substr(0, blank)) {
    if (c < '0' || c > '9') return false;
    entry.Length = entry.Length * 10 + (c - '0');
  }
  entry.Path = std::string(line.substr(blank + 1));
  // A path SHA1SUMS could not list is no line of a publication.
  return !entry.Path.empty() && entry.Path.find('\r') == std::string::npos && UnsafePathReason(entry.Path).Empty();
}

}  // namespace

std::string FormatPublishedSizeLine(const TPublishedSize& entry) {
  return SHA1ToHex(entry.Digest) + " " + std::to_string(entry.Length) + " " + entry.Path;
}

bool ReadPublishedSizesText(const std::string& text, std::vector<TPublishedSize>& sizes) {
  sizes.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without "\n" is parsed too. After a final "\n", start equals text.size() and the
    // loop ends, so a trailing line end adds no empty line. An empty line anywhere else fails
    // ParseLine.
    if (end == std::string::npos) end = text.size();
    TPublishedSize entry;
    if (!ParseLine(std::string_view(text).substr(start, end - start), entry)) {
      // One bad line voids the whole file, so callers never act on part of it.
      sizes.clear();
      return false;
    }
    sizes.push_back(std::move(entry));
    start = end + 1;
  }
  return true;
}

void TPublishedSizes::Assign(const std::vector<TPublishedSize>& sizes) {
  byPath_.clear();
  // If a path appears twice, the later line replaces the earlier one.
  for (const TPublishedSize& entry : sizes) byPath_[entry.Path] = entry;
}

std::int64_t TPublishedSizes::LengthOf(const std::string& path, const TSHA1Digest& digest) const {
  const auto found = byPath_.find(path);
  // For example, a path listed with another digest returns -1, just as an unlisted path does.
  return found != byPath_.end() && found->second.Digest == digest ? found->second.Length : -1;
}

EPublishedLengthMismatch LongerThanPublished(const std::string& path, std::int64_t published) {
  return EPublishedLengthMismatch(
      MessageOf(sfilelongerthanpublished, {path, ByteCountText(static_cast<std::uint64_t>(published))}));
}

EPublishedLengthMismatch ShorterThanPublished(const std::string& path, std::int64_t received, std::int64_t published) {
  return EPublishedLengthMismatch(MessageOf(sfileshorterthanpublished,
                                            {path, ByteCountText(static_cast<std::uint64_t>(received)),
                                             ByteCountText(static_cast<std::uint64_t>(published))}));
}

}  // namespace kiv
