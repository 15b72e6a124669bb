#pragma once
// The lengths a publication gives for what it lists (SHA1SUMS.sizes), so
// that no answer of the server may write more than the publisher meant: one
// line per listed file that travels by itself and per archive, "\n" ended,
//
//   <SHA-1> <length in bytes> <path>
//
// the digest in lower-case hexadecimal: a listed file's own, or for an
// archive the SHA-1 of the list lines that name it (ArchiveDigest in
// update/filesynchronizer.h), the digest its URL carries; the length of 1 to
// 18 decimal digits; the path as SHA1SUMS writes it, the rest of the line
// (it may hold blanks). A length counts the bytes of the file itself, which
// is also what a gzip or zstd answer must decode to.
//
// SHA1SUMS keeps its format: a launcher that does not read this file is not
// bothered by it. A signed publication signs it too, in
// SHA1SUMS.sizes.minisig, with the list's release number
// (update/listsignature.h); a launcher with the publisher's key takes the
// lengths only under that signature.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/exception.h"
#include "platform/sha1.h"

namespace kiv {

inline constexpr char kPublishedSizesName[] = "SHA1SUMS.sizes";
inline constexpr char kPublishedSizesSignatureName[] = "SHA1SUMS.sizes.minisig";

// A download did not have the length its publication gives: the server sent
// more than it (cut off at the first byte past it), or a whole answer with
// less. Message: sfilelongerthanpublished or sfileshorterthanpublished. Not a
// publication in progress (that changes the digest, not a signed length), so
// the list is not fetched again for it.
KIV_DECLARE_EXCEPTION(EPublishedLengthMismatch, Exception);

struct TPublishedSize {
  TSHA1Digest Digest{};
  std::int64_t Length = 0;
  std::string Path;
};

// One line of the file, without its line end.
std::string FormatPublishedSizeLine(const TPublishedSize& entry);

// Reads the file's text. False (and `sizes` empty) when any line is not a
// line of the format (an empty last line is allowed). Never raises.
bool ReadPublishedSizesText(const std::string& text, std::vector<TPublishedSize>& sizes);

// The lengths taken for one list, looked up by path and digest.
class TPublishedSizes {
 public:
  void Assign(const std::vector<TPublishedSize>& sizes);
  void Clear() { byPath_.clear(); }
  bool Empty() const noexcept { return byPath_.empty(); }
  // The published length of `path` with content `digest`; -1 when the
  // publication gives none for that very content (a line of another content
  // says nothing about this one).
  std::int64_t LengthOf(const std::string& path, const TSHA1Digest& digest) const;

 private:
  std::unordered_map<std::string, TPublishedSize> byPath_;
};

// The error of a download of `path` that passed `published` bytes.
EPublishedLengthMismatch LongerThanPublished(const std::string& path, std::int64_t published);
// The error of a whole answer for `path` of `received` bytes, short of `published`.
EPublishedLengthMismatch ShorterThanPublished(const std::string& path, std::int64_t received, std::int64_t published);

}  // namespace kiv
