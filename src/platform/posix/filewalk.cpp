#include "platform/filewalk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/paths.h"

namespace kiv {

namespace {

struct TDirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

TPathKind PathKind(const std::string& path) {
  struct stat info {};
  if (path.empty() || lstat(path.c_str(), &info) != 0) return TPathKind::None;
  if (S_ISLNK(info.st_mode)) {
    // A link to a plain file is a file (removing it removes only the link);
    // anything else behind a link is never entered.
    struct stat target {};
    return stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode) ? TPathKind::File : TPathKind::Link;
  }
  if (S_ISDIR(info.st_mode)) return TPathKind::Folder;
  if (S_ISREG(info.st_mode)) return TPathKind::File;
  return TPathKind::Other;
}

std::vector<TFolderEntry> ListFolder(const std::string& folder) {
  std::vector<TFolderEntry> entries;
  const std::unique_ptr<DIR, TDirCloser> dir(opendir(folder.c_str()));
  if (!dir) return entries;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    TPathKind kind = TPathKind::None;
    switch (entry->d_type) {
      case DT_DIR:
        kind = TPathKind::Folder;
        break;
      case DT_REG:
        kind = TPathKind::File;
        break;
      default:
        kind = PathKind(folder + "/" + name);
        break;
    }
    if (kind != TPathKind::None) entries.push_back(TFolderEntry{name, kind});
  }
  return entries;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::uint64_t FileSizeOf(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

bool CreateFolder(const std::string& path) { return mkdir(path.c_str(), 0777) == 0 || DirectoryExists(path); }

bool RemoveEmptyFolder(const std::string& path) {
  return PathKind(path) == TPathKind::Folder && rmdir(path.c_str()) == 0;
}

bool RemoveLink(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && unlink(path.c_str()) == 0;
}

std::string RealPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

std::string LongPath(const std::string& path) { return path; }

std::string FileNameKey(const std::string& path) { return ToForwardSlashes(path); }

}  // namespace kiv
