#pragma once
// Compressed copies of release files for a web server that serves them in
// place of the file to clients that accept gzip (nginx: "gzip_static on;").
// Beside "name" goes "name.gz", a gzip stream (zlib, level 9) of the file;
// it is kept only when it is smaller than the file. The list never names the
// copies: a launcher verifies what it decodes against the plain file's
// SHA-1.

#include <cstdint>
#include <string>

#include "platform/sha1.h"

namespace kiv {

// The suffix of a compressed copy.
inline constexpr char kCompressedCopySuffix[] = ".gz";

// Writes `path` + ".gz" under a temporary name, reads it back (it must decode
// to bytes with `digest`) and moves it into place when it is smaller than
// the file; otherwise removes any copy there was. Returns the size of the
// copy kept, or 0. Raises EPublishError (or the file system's error).
std::int64_t WriteCompressedCopy(const std::string& path, const TSHA1Digest& digest);

}  // namespace kiv
