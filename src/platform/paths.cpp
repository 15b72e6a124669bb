/*
 * Rewrites delimiters on a copy of the path and splits off the folder part at its last backslash
 * or slash.
 */
#include "platform/paths.h"

namespace kiv {

std::string ToForwardSlashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string ToBackslashes(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// A path with no delimiter, such as "a.exe", gives "" here and below; "C:\a.exe" gives "C:" here
// and "C:\" below.
std::string ExtractFileDir(const std::string& path) {
  const std::size_t last = path.find_last_of("\\/");
  return last == std::string::npos ? std::string() : path.substr(0, last);
}

std::string ExtractFilePath(const std::string& path) {
  const std::size_t last = path.find_last_of("\\/");
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

}  // namespace kiv
