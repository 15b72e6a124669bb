#pragma once
// Making the binary patches of a publication (update/deltaindex.h,
// update/deltapatch.h): one zstd frame per changed file, compressed with the
// old content as prefix and long-distance matching, with a window that spans
// the old content and the new one, so that any part of the old file can be
// referred to from anywhere in the new one.

#include <cstdint>
#include <string>

#include "platform/exception.h"

namespace kiv {

KIV_DECLARE_EXCEPTION(EDeltaWriteError, Exception);

// The compression level of patches and of the comparison below.
inline constexpr int kDeltaLevel = 19;

// A patch is kept only when it is smaller than this share (in percent) of
// the target's own zstd-compressed size: otherwise the whole file is about as
// cheap and needs no base.
inline constexpr int kDeltaKeepPercent = 60;

// The zstd frame that turns `base` into `target` (its result size in the
// header, as the launcher requires). Raises EDeltaWriteError.
std::string MakeDeltaPatch(const std::string& base, const std::string& target, int level = kDeltaLevel);

// `data` as one zstd frame, without a prefix. Raises EDeltaWriteError.
std::string ZstdCompress(const std::string& data, int level = kDeltaLevel);

}  // namespace kiv

#include <functional>
#include <vector>

#include "update/deltaindex.h"
#include "update/filecomparation.h"

namespace kiv {

// Reads a whole file into memory; raises EDeltaWriteError above `limit` bytes
// (when `limit` is not 0) and the file system's errors.
std::string ReadWholeFile(const std::string& path, std::int64_t limit = 0);

// For every single file of `list` (not carried by an archive) that one of the
// published releases in `oldReleases` lists under the same path with another
// digest, writes the patch from that old content to the file of `root` into
// root/kDeltaFolderName (through a temporary name), when it is worth keeping
// (kDeltaKeepPercent) and both files are within kMaxDeltaFileBytes. Returns
// the index entries, sorted. `progress` gets a line per file; may be empty.
// Raises EDeltaWriteError for an old release without a readable SHA1SUMS.
TDeltaIndex WriteReleaseDeltas(const std::string& root, const TFileHashList& list,
                               const std::vector<std::string>& oldReleases,
                               const std::function<void(const std::string&)>& progress);

// Removes the files of root/kDeltaFolderName named like patches that `index`
// does not name (those of an earlier publication in the same folder).
void RemoveStaleDeltas(const std::string& root, const TDeltaIndex& index);

}  // namespace kiv
