#include "platform/filewalk.h"

#include <filesystem>
#include <system_error>

#include "platform/fspath.h"

namespace kiv {

namespace fs = std::filesystem;

std::string JoinPath(const std::string& folder, const std::string& relative) {
  return folder + PathDelim + ToNativeSlashes(relative);
}

std::vector<std::string> ListFilesRecursive(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  const fs::path root = Utf8Path(folder);
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
  if (error) return files;
  for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    std::error_code statError;
    if (!it->is_regular_file(statError)) continue;
    files.push_back(ToNativeSlashes(PathUtf8(it->path().lexically_relative(root))));
  }
  return files;
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(Utf8Path(path), error);
}

bool DirectoryExists(const std::string& path) {
  std::error_code error;
  return fs::is_directory(Utf8Path(path), error);
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::error_code error;
  fs::create_directories(Utf8Path(path), error);
  return DirectoryExists(path);
}

void RemoveTreeQuietly(const std::string& path) {
  std::error_code error;
  fs::remove_all(Utf8Path(path), error);
}

}  // namespace kiv
