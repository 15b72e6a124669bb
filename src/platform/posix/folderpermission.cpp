#include "platform/folderpermission.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace kiv {
namespace {

void Open(const std::filesystem::path& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return;
  mode_t mode = info.st_mode & 07777;
  mode |= S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
  // Search rights on folders; execute only where the owner may execute.
  if (S_ISDIR(info.st_mode) || (info.st_mode & S_IXUSR)) mode |= S_IXGRP | S_IXOTH;
  // Setting the mode a file already has still moves its change time, which
  // tells the digest cache the file may have changed: only real changes.
  if (mode != (info.st_mode & 07777)) chmod(path.c_str(), mode);
}

}  // namespace

void GrantFolderPermissions(const std::string& folder) {
  const std::filesystem::path root(folder);
  std::error_code error;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(root, error))) return;
  Open(root);
  for (std::filesystem::recursive_directory_iterator
           it(root, std::filesystem::directory_options::skip_permission_denied, error),
       end;
       !error && it != end; it.increment(error)) {
    Open(it->path());
  }
}

}  // namespace kiv
