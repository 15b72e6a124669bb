/*
 * Points a symbolic link at a new target by making a fresh link beside it and renaming that over
 * the old name. Readers of the name then see either the old target or the new one, not a missing
 * link in between.
 */
#include "platform/folderlinkswitch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/messagetext.h"
#include "platform/oserror.h"

namespace kiv {

void SwitchFolderLink(const std::string& link, const std::string& target) {
  struct stat info {};
  // A missing name passes, so the link is simply created; a real file or folder at the name is
  // refused with EEXIST rather than replaced.
  if (lstat(link.c_str(), &info) == 0 && !S_ISLNK(info.st_mode))
    RaiseOSError(MessageText("snotasymlink", {link}), EEXIST);
  // A name of our own beside the link: same folder, so the rename is one step.
  const std::string fresh = link + ".kivswitch-" + std::to_string(getpid()) + "-" +
                            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  if (symlink(target.c_str(), fresh.c_str()) != 0) RaiseLastOSError(MessageText("scannotcreatelink", {fresh}));
  // The error code is taken before unlink can change errno, and the fresh link is removed so no
  // stray name stays behind.
  if (std::rename(fresh.c_str(), link.c_str()) != 0) {
    const unsigned long code = LastOSErrorCode();
    unlink(fresh.c_str());
    RaiseOSError(MessageText("scannotrename", {fresh, link}), code);
  }
}

bool CanSwitchFolderLinks() { return true; }

std::string FolderLinkTarget(const std::string& link) {
  std::vector<char> buffer(4096);
  const ssize_t size = readlink(link.c_str(), buffer.data(), buffer.size());
  // A target of 4096 bytes or more fills the buffer and may be cut short, so it yields an empty
  // string, like a failed read.
  if (size < 0 || static_cast<std::size_t>(size) >= buffer.size()) return std::string();
  return std::string(buffer.data(), static_cast<std::size_t>(size));
}

}  // namespace kiv
