#pragma once
// The index of binary patches a publication offers beside its file list
// (SHA1SUMS.deltas): for a listed file that changed since an earlier release,
// a zstd patch that turns the earlier content (the base) into the listed one
// (the target). One line per patch, "\n" ended, fields separated by one blank:
//
//   <target SHA-1> <base SHA-1> <patch path> <patch size in bytes>
//
// digests in lower-case hexadecimal, the path relative to the release folder
// with "/" (kDeltaFolderName/<base>-<target>.zstpatch as kivpublish names it).
// SHA1SUMS keeps its own format: a launcher that does not read this index
// updates by whole files. A signed publication signs the index too, in
// SHA1SUMS.deltas.minisig, with the list's release number (update/listsignature.h).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sha1.h"

namespace kiv {

inline constexpr char kDeltaIndexName[] = "SHA1SUMS.deltas";
inline constexpr char kDeltaIndexSignatureName[] = "SHA1SUMS.deltas.minisig";
// The folder of the release that holds the patches.
inline constexpr char kDeltaFolderName[] = "kivdeltas";
inline constexpr char kDeltaPatchSuffix[] = ".zstpatch";

struct TDeltaEntry {
  TSHA1Digest Target{};
  TSHA1Digest Base{};
  std::string Path;
  std::int64_t Size = 0;
};

using TDeltaIndex = std::vector<TDeltaEntry>;

// kDeltaFolderName + "/" + base + "-" + target + kDeltaPatchSuffix.
std::string DeltaPatchPath(const TSHA1Digest& base, const TSHA1Digest& target);

// One line of the index, without its line end.
std::string FormatDeltaIndexLine(const TDeltaEntry& entry);

// Reads an index. False (and `index` empty) when any line is not an index
// line: 40 hexadecimal digits twice, a path that is safe to join to a folder
// and that Windows stores as written (no blank in it, no folder or file name
// ending in a dot, no device name), a size of 1 to 18 decimal digits; an empty
// last line is allowed. Never raises.
bool ReadDeltaIndexText(const std::string& text, TDeltaIndex& index);

// The patch from `base` to `target`, or nullptr.
const TDeltaEntry* FindDelta(const TDeltaIndex& index, const TSHA1Digest& target, const TSHA1Digest& base);

}  // namespace kiv
