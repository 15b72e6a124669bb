#pragma once
// Windows icon files (.ico) made from RGBA pixels. The encoding is the same on
// every system, so the file an installation leaves can be checked anywhere.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/exception.h"

namespace kiv {

// The icon file cannot be written.
KIV_DECLARE_EXCEPTION(EIconFileError, Exception);

// The largest side of the icon image. A bigger picture is scaled down to fit,
// keeping its proportions.
constexpr int kMaxIconSide = 256;

// An icon file holding one 32-bit image with its alpha channel (a BMP-style
// image: BGRA rows bottom-up and the 1-bit AND mask, which every Windows
// version loads). `rgba` holds width * height * 4 bytes, rows top to bottom,
// straight alpha. Raises EIconFileError for an empty or inconsistent image.
std::vector<std::uint8_t> EncodeIconFile(const std::uint8_t* rgba, int width, int height);

// Writes EncodeIconFile(...) to folder + delimiter + name + ".ico", creating
// the folder and its parents, replacing an existing file through a temporary
// file and a rename (never half written). Returns the path written. Raises
// EIconFileError when the folder is empty (it would address the drive root) or
// the file cannot be written.
std::string WriteIconFile(const std::uint8_t* rgba, int width, int height, const std::string& folder,
                          const std::string& name);

}  // namespace kiv
