#include "platform/shortcut.h"

#include "platform/specialfolder.h"

namespace kiv {

std::string GetCommonProgramsFolder() { return GetSpecialFolder(CSIDL_COMMON_PROGRAMS_ID); }

std::string GetCommonDesktopFolder() { return GetSpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY_ID); }

std::string ShortcutWorkingFolder(const std::string& target) {
  const size_t last = target.find_last_of("\\/");
  return last == std::string::npos ? std::string() : target.substr(0, last + 1);
}

}  // namespace kiv
