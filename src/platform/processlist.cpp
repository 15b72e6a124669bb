/*
 * Decides whether two executable paths name the same file. It first compares their FileNameKey
 * with any Windows long-path prefix removed, then the paths with their links resolved.
 */
#include "platform/processlist.h"

#include "platform/filewalk.h"

namespace kiv {
namespace {

// The path without the prefix that lifts the length limit on Windows.
std::string WithoutLongPrefix(const std::string& path) {
  // `\\?\UNC\srv\share` becomes `\\srv\share`: 8 characters are dropped and two backslashes put
  // back.
  if (path.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + path.substr(8);
  if (path.rfind("\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

}  // namespace

bool SameImagePath(const std::string& image, const std::string& executablePath) {
  if (image.empty() || executablePath.empty()) return false;
  if (FileNameKey(WithoutLongPrefix(image)) == FileNameKey(WithoutLongPrefix(executablePath))) return true;
  const std::string realImage = RealPath(image);
  const std::string realExecutable = RealPath(executablePath);
  // An empty RealPath result never counts as a match.
  return !realImage.empty() && !realExecutable.empty() && FileNameKey(realImage) == FileNameKey(realExecutable);
}

}  // namespace kiv
