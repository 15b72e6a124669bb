#include "platform/folderhandle.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

#include "platform/messagetext.h"
#include "platform/oserror.h"
#include "platform/posix/fd.h"
#include "platform/posix/folderlisting.h"

namespace kiv {

struct TFolderHandleAccess {
  static TFolderHandle Make(TFd fd, std::string path) { return TFolderHandle(fd.Release(), std::move(path)); }
};

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Links followed while the top folder is opened, as the system allows (SYMLOOP_MAX).
constexpr int kMaxLinkHops = 40;

int Fd(const TFolderHandle& folder) { return static_cast<int>(folder.Native()); }

std::string Joined(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A link's owner may have it lead anywhere: only the user's own and root's
// are followed (a link another user made may lead this process, perhaps
// run by root, to that user's choice of folder).
bool TrustedOwner(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

[[noreturn]] void RaiseLinked(const std::string& path, const std::string& link, uid_t owner) {
  throw ELinkedFolder(MessageText("slinkedfolderowner", {path, link, std::to_string(owner)}));
}

// One component opened as a real folder below `parent`; a link or anything
// but a folder fails with ENOTDIR.
TFd OpenChildFolder(int parent, const std::string& name) {
  TFd child(::openat(parent, name.c_str(), kFolderFlags));
  if (!child.Valid() && errno == ELOOP) errno = ENOTDIR;
  return child;
}

// The folders of `relative` below `at`, one component at a time, each made
// first where it is missing when `create`; `path` is extended to name it.
TFd OpenFolders(int at, std::string& path, const std::string& relative, bool create) {
  TFd current;
  for (const std::string& part : PathComponents(relative)) {
    path = Joined(path, part);
    TFd next = OpenChildFolder(at, part);
    if (create && !next.Valid() && errno == ENOENT) {
      if (::mkdirat(at, part.c_str(), 0777) != 0 && errno != EEXIST)
        RaiseLastOSError(MessageText("scannotcreatefolder", {path}));
      next = OpenChildFolder(at, part);
    }
    if (!next.Valid()) RaiseLastOSError(MessageText(create ? "scannotcreatefolder" : "scannotopenfolder", {path}));
    current = std::move(next);
    at = current.Get();
  }
  return current;
}

std::string ReadLinkAt(int folder, const std::string& name) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    if (length < 0) return std::string();
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

bool SameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
         a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

void SplitInto(const std::string& path, std::deque<std::string>& parts, bool atFront) {
  std::deque<std::string> split;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) split.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (atFront) {
    parts.insert(parts.begin(), split.begin(), split.end());
  } else {
    parts.insert(parts.end(), split.begin(), split.end());
  }
}

}  // namespace

TFolderHandle::TFolderHandle() : native_(-1) {}

TFolderHandle::~TFolderHandle() { Close(); }

TFolderHandle::TFolderHandle(TFolderHandle&& other) noexcept
    : native_(std::exchange(other.native_, -1)), path_(std::move(other.path_)) {}

TFolderHandle& TFolderHandle::operator=(TFolderHandle&& other) noexcept {
  if (this != &other) {
    Close();
    native_ = std::exchange(other.native_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

void TFolderHandle::Close() noexcept {
  if (native_ >= 0) ::close(static_cast<int>(native_));
  native_ = -1;
}

bool TFolderHandle::Valid() const noexcept { return native_ >= 0; }

TFolderHandle TFolderHandle::OpenTop(const std::string& path) {
  if (path.empty()) RaiseOSError(MessageText("scannotopenfolder", {""}), ENOENT);
  // Component by component from the root (or the current folder): each link
  // on the way is judged by its owner before its target is taken apart the
  // same way.
  std::deque<std::string> parts;
  SplitInto(path, parts, false);
  const bool absolute = path[0] == '/';
  TFd current(::open(absolute ? "/" : ".", kFolderFlags));
  if (!current.Valid()) RaiseLastOSError(MessageText("scannotopenfolder", {path}));
  std::string reached = absolute ? "/" : "";
  int hops = 0;
  while (!parts.empty()) {
    const std::string part = parts.front();
    parts.pop_front();
    if (part == ".") continue;
    struct stat info {};
    if (part != ".." && ::fstatat(current.Get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
      RaiseLastOSError(MessageText("scannotopenfolder", {path}));
    if (part != ".." && S_ISLNK(info.st_mode)) {
      const std::string link = Joined(reached, part);
      if (!TrustedOwner(info.st_uid)) RaiseLinked(path, link, info.st_uid);
      const std::string target = ReadLinkAt(current.Get(), part);
      struct stat again {};
      // The link read must be the one whose owner was judged.
      if (target.empty() || ::fstatat(current.Get(), part.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 ||
          !SameEntry(info, again))
        RaiseOSError(MessageText("sfolderchangedwhileread", {path, link}), EAGAIN);
      if (++hops > kMaxLinkHops) RaiseOSError(MessageText("scannotopenfolder", {path}), ELOOP);
      if (target[0] == '/') {
        current.Reset(::open("/", kFolderFlags));
        reached = "/";
      }
      SplitInto(target, parts, true);
      continue;
    }
    TFd next = OpenChildFolder(current.Get(), part);
    if (!next.Valid()) RaiseLastOSError(MessageText("scannotopenfolder", {path}));
    current = std::move(next);
    reached = part == ".." ? reached.substr(0, std::max<std::size_t>(1, reached.rfind('/'))) : Joined(reached, part);
  }
  return TFolderHandleAccess::Make(std::move(current), path);
}

TFolderHandle TFolderHandle::OpenFolder(const std::string& relative) const {
  std::string path = path_;
  TFd folder = OpenFolders(Fd(*this), path, relative, false);
  return TFolderHandleAccess::Make(std::move(folder), path);
}

TFolderHandle TFolderHandle::MakeFolders(const std::string& relative) const {
  std::string path = path_;
  TFd folder = OpenFolders(Fd(*this), path, relative, true);
  return TFolderHandleAccess::Make(std::move(folder), path);
}

TPathKind TFolderHandle::KindOf(const std::string& name) const { return KindAt(Fd(*this), name.c_str()); }

std::vector<TFolderEntry> TFolderHandle::List(TListing what) const { return ListOpenFolder(Fd(*this), what); }

bool TFolderHandle::TryDelete(const std::string& name, unsigned long& code) const {
  struct stat info {};
  if (::fstatat(Fd(*this), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;
    code = static_cast<unsigned long>(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    code = EISDIR;
    return false;
  }
  // Without AT_REMOVEDIR a folder put there since is refused, never removed.
  if (::unlinkat(Fd(*this), name.c_str(), 0) == 0 || errno == ENOENT) return true;
  code = static_cast<unsigned long>(errno);
  return false;
}

bool TFolderHandle::RemoveEmptyFolder(const std::string& name) const {
  // AT_REMOVEDIR refuses a link (ENOTDIR): only a real folder goes.
  return ::unlinkat(Fd(*this), name.c_str(), AT_REMOVEDIR) == 0;
}

bool TFolderHandle::RemoveTree(const std::string& name) const {
  TFd child = OpenChildFolder(Fd(*this), name);
  if (child.Valid()) {
    const TFolderHandle inner = TFolderHandleAccess::Make(std::move(child), Joined(path_, name));
    for (const TFolderEntry& entry : inner.List()) inner.RemoveTree(entry.Name);
    ::unlinkat(Fd(*this), name.c_str(), AT_REMOVEDIR);
  } else if (errno == ENOTDIR) {
    ::unlinkat(Fd(*this), name.c_str(), 0);
  }
  struct stat info {};
  return ::fstatat(Fd(*this), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

bool TFolderHandle::CreateFolder(const std::string& name) const {
  if (::mkdirat(Fd(*this), name.c_str(), 0777) == 0) return true;
  struct stat info {};
  return errno == EEXIST && ::fstatat(Fd(*this), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(info.st_mode);
}

void TFolderHandle::MoveReplacing(const std::string& from, const TFolderHandle& target, const std::string& to) const {
  const TMessage context = MessageText("scannotmove", {Joined(path_, from), Joined(target.path_, to)});
  struct stat info {};
  if (::fstatat(Fd(*this), from.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) RaiseLastOSError(context);
  if (S_ISDIR(info.st_mode)) RaiseOSError(context, EISDIR);
  // rename(2) refuses to put a file over a folder (EISDIR); a link at `to`
  // is replaced as itself.
  if (::renameat(Fd(*this), from.c_str(), Fd(target), to.c_str()) != 0) RaiseLastOSError(context);
}

std::unique_ptr<TFileStream> TFolderHandle::CreateNew(const std::string& name) const {
  const std::string path = Joined(path_, name);
  // O_EXCL with O_NOFOLLOW: nothing that stands at the name, a link least of all, is opened.
  TFd file(::openat(Fd(*this), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!file.Valid())
    throw EFCreateError(MessageText("scannotcreatefile", {path}) + ": " + SystemErrorMessage(LastOSErrorCode()));
  return std::make_unique<TFileStream>(path, static_cast<std::intptr_t>(file.Release()));
}

void TFolderHandle::FlushFile(const std::string& name) const {
  // O_NOFOLLOW: a link put at the name is refused (ELOOP), never followed.
  TFd file(::openat(Fd(*this), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.Valid() || ::fsync(file.Get()) != 0)
    RaiseLastOSError(MessageText("scannotsavefile", {Joined(path_, name)}));
}

void TFolderHandle::Flush() const {
  if (::fsync(Fd(*this)) != 0) RaiseLastOSError(MessageText("scannotsavefile", {path_}));
}

std::unique_ptr<TFileStream> TFolderHandle::OpenPlainFile(const std::string& name) const {
  const std::string path = Joined(path_, name);
  // O_NONBLOCK: a pipe planted at the name must not hold the open.
  TFd file(::openat(Fd(*this), name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.Valid()) {
    // ELOOP: a link; EISDIR: a folder; ENXIO: a device or socket without a counterpart.
    if (errno == ENOENT || errno == ELOOP || errno == EISDIR || errno == ENXIO) return nullptr;
    throw EFOpenError(MessageText("scannotopenfile", {path}) + ": " + SystemErrorMessage(LastOSErrorCode()));
  }
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0)
    throw EFOpenError(MessageText("scannotopenfile", {path}) + ": " + SystemErrorMessage(LastOSErrorCode()));
  if (!S_ISREG(info.st_mode) || info.st_nlink != 1) return nullptr;
  const int flags = ::fcntl(file.Get(), F_GETFL);
  if (flags >= 0) ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);
  return std::make_unique<TFileStream>(path, static_cast<std::intptr_t>(file.Release()));
}

bool ClearOwnReadOnly(const TFolderHandle& folder, const std::string& name, TFileBlock& block) {
  block = TFileBlock::Unknown;
  // The flags are read through a descriptor of the file itself: O_NOFOLLOW
  // leaves a link alone, O_NONBLOCK keeps a FIFO from waiting for a writer.
  const TFd file(::openat(Fd(folder), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  int flags = 0;
  if (file.Valid() && ::ioctl(file.Get(), FS_IOC_GETFLAGS, &flags) == 0 &&
      (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0)
    block = TFileBlock::Immutable;
  return false;
}

bool IsNotAFolderError(unsigned long code) { return code == ENOTDIR; }

unsigned long InvalidNameErrorCode() { return EINVAL; }

}  // namespace kiv
