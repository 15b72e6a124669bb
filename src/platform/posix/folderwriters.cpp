/*
 * Reports whether users other than this process's user or root may write a folder; a missing path
 * or a non-folder also counts as yes.
 */
#include "platform/folderwriters.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kiv {

bool OtherUsersMayWrite(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return true;
  if (info.st_uid != ::geteuid() && info.st_uid != 0) return true;
  return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace kiv
