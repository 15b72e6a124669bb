#include "platform/filewalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/paths.h"
#include "platform/posix/fd.h"
#include "platform/posix/filefacts.h"
#include "platform/posix/folderlisting.h"

namespace kiv {

namespace {

struct TDirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

TPathKind KindAt(int folder, const char* name) {
  struct stat info {};
  if (name[0] == '\0' || fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return TPathKind::None;
  if (S_ISLNK(info.st_mode)) {
    // A link to a plain file is a file (removing it removes only the link);
    // anything else behind a link is never entered.
    struct stat target {};
    return fstatat(folder, name, &target, 0) == 0 && S_ISREG(target.st_mode) ? TPathKind::File : TPathKind::Link;
  }
  if (S_ISDIR(info.st_mode)) return TPathKind::Folder;
  if (S_ISREG(info.st_mode)) return TPathKind::File;
  return TPathKind::Other;
}

TPathKind PathKind(const std::string& path) { return path.empty() ? TPathKind::None : KindAt(AT_FDCWD, path.c_str()); }

std::vector<TFolderEntry> ListOpenFolder(int folder, TListing what) {
  std::vector<TFolderEntry> entries;
  // The stream gets a descriptor of its own; the position it shares with
  // `folder` is taken back to the first entry.
  const int own = fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return entries;
  const std::unique_ptr<DIR, TDirCloser> dir(fdopendir(own));
  if (!dir) {
    close(own);
    return entries;
  }
  rewinddir(dir.get());
  const int fd = dirfd(dir.get());
  while (const dirent* entry = readdir(dir.get())) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    TFolderEntry listed;
    listed.Name = name;
    unsigned char type = entry->d_type;
    struct stat info {};
    // The facts of a file are its one stat, relative to the open folder and
    // without following a link; nothing is opened.
    const bool stated = (type == DT_REG && what == TListing::Facts) || type == DT_UNKNOWN
                            ? fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0
                            : false;
    if (type == DT_UNKNOWN && stated) {
      type = S_ISREG(info.st_mode) ? DT_REG : S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_FIFO;
    }
    switch (type) {
      case DT_DIR:
        listed.Kind = TPathKind::Folder;
        break;
      case DT_REG:
        listed.Kind = TPathKind::File;
        // A file replaced by something else since the folder was read is
        // reported as what it is now.
        if (stated && !S_ISREG(info.st_mode)) {
          listed.Kind = KindAt(fd, name);
        } else if (stated && what == TListing::Facts) {
          FactsFromStat(info, listed.Facts);
          listed.HasFacts = true;
        }
        break;
      default:
        // A link (whose target's facts ReadFileFacts reads through it), or
        // anything else.
        listed.Kind = KindAt(fd, name);
        break;
    }
    if (listed.Kind != TPathKind::None) entries.push_back(std::move(listed));
  }
  return entries;
}

std::vector<TFolderEntry> ListFolder(const std::string& folder, TListing what) {
  const TFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.Valid() ? ListOpenFolder(fd.Get(), what) : std::vector<TFolderEntry>();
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
