/*
 * The four shortcut folders come from GetSpecialFolder by id, and the working folder is the
 * target's path part from ExtractFilePath, on every platform.
 */
#include "platform/shortcut.h"

#include "platform/paths.h"
#include "platform/specialfolder.h"

namespace kiv {

std::string GetCommonProgramsFolder() { return GetSpecialFolder(CSIDL_COMMON_PROGRAMS_ID); }

std::string GetCommonDesktopFolder() { return GetSpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY_ID); }

std::string GetUserProgramsFolder() { return GetSpecialFolder(CSIDL_PROGRAMS_ID); }

std::string GetUserDesktopFolder() { return GetSpecialFolder(CSIDL_DESKTOPDIRECTORY_ID); }

std::string ShortcutWorkingFolder(const std::string& target) { return ExtractFilePath(target); }

}  // namespace kiv
