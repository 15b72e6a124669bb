#pragma once
// Applying a binary patch of the delta index (update/deltaindex.h): a single
// zstd frame made with the base file as its prefix (ZSTD_CCtx_refPrefix) and
// long-distance matching, so that unchanged parts of the base cost a few bytes.
//
// Memory: the base must be in memory whole, as the prefix; the decoder's own
// buffer is bounded by the size the frame announces for its result. Both are
// limited to kMaxDeltaFileBytes, so applying a patch takes at most about twice
// that; larger files are fetched whole.

#include <cstdint>
#include <string>

#include "platform/exception.h"
#include "platform/sha1.h"

namespace kiv {

// A patch that is not a single zstd frame, announces no result size or one
// above the limit, refers beyond its base, or is cut short.
KIV_DECLARE_EXCEPTION(EDeltaPatchError, Exception);

// The largest base, and the largest result, that a patch is used for.
inline constexpr std::int64_t kMaxDeltaFileBytes = std::int64_t{256} << 20;
// The largest window a patch may ask for: enough for two files of
// kMaxDeltaFileBytes (kivpublish never makes a larger one).
inline constexpr int kMaxDeltaWindowLog = 30;

// Decompresses the patch in the file `patchPath` with `base` as its prefix and
// writes the result to `outputPath`, which must not exist yet (it is left
// behind, whole or in part, for the caller to remove or place). Returns the
// result's SHA-1, computed while it is written. Raises EDeltaPatchError, or
// the file system's errors.
TSHA1Digest ApplyDeltaPatch(const std::string& base, const std::string& patchPath, const std::string& outputPath);

}  // namespace kiv
