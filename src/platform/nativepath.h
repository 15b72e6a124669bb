#pragma once
// The folder delimiter of the running system. The launcher's paths use "\" on
// Windows; the same logic run natively elsewhere uses "/".

#include <string>

#include "platform/paths.h"

namespace kiv {

#ifdef _WIN32
inline constexpr char PathDelim = '\\';
#else
inline constexpr char PathDelim = '/';
#endif

// Every "\" and "/" becomes PathDelim; the length never changes.
inline std::string ToNativeSlashes(std::string path) {
  return PathDelim == '\\' ? ToBackslashes(std::move(path)) : ToForwardSlashes(std::move(path));
}

}  // namespace kiv
