/*
 * Maps the special-folder ids to fixed paths below a root that only the test seam sets. With the
 * default empty root, each path is absolute from "/". Unknown ids give "".
 */
#include "platform/specialfolder.h"

namespace kiv {
namespace {
// A function-local static, so the setter and GetSpecialFolder share one root that exists before
// either is first called.
std::string& Root() {
  static std::string root;
  return root;
}
}  // namespace

void SetSpecialFolderRootForTesting(const std::string& root) { Root() = root; }

std::string GetSpecialFolder(int csidl) {
  switch (csidl) {
    case CSIDL_PROGRAM_FILES_ID:
      return Root() + "/opt";
    case CSIDL_COMMON_APPDATA_ID:
      return Root() + "/var/lib";
    case CSIDL_COMMON_PROGRAMS_ID:
      return Root() + "/usr/share/applications";
    case CSIDL_COMMON_DESKTOPDIRECTORY_ID:
      return Root() + "/Desktop";
    case CSIDL_LOCAL_APPDATA_ID:
      return Root() + "/home/.local/share";
    case CSIDL_PROGRAMS_ID:
      return Root() + "/home/.local/share/applications";
    case CSIDL_DESKTOPDIRECTORY_ID:
      return Root() + "/home/Desktop";
    default:
      return "";
  }
}

// With the empty root this is "/home/.local/share/Programs".
std::string GetUserProgramFilesFolder() { return GetSpecialFolder(CSIDL_LOCAL_APPDATA_ID) + "/Programs"; }

}  // namespace kiv
