#pragma once
// Text that may come in a single-byte code page instead of UTF-8: files
// written by older Windows tools are in the system's ANSI code page, which
// for the users of this launcher is Windows-1252 (Western European).

#include <string>
#include <string_view>

namespace kiv {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF). Plain ASCII is.
bool IsUtf8(std::string_view text);

// Windows-1252 to UTF-8, byte by byte, as Windows converts it: 0x80-0x9F are
// the code page's letters and signs (0x80 the euro sign), the five bytes it
// leaves undefined become the control characters of the same number.
std::string Windows1252ToUtf8(std::string_view text);

}  // namespace kiv
