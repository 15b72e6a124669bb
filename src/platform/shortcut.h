#pragma once
// Shortcut files in the shell's folders: .lnk shell links on Windows (made
// through COM; a TComApartment must be alive on the calling thread),
// freedesktop .desktop entries elsewhere.

#include <string>

#include "platform/comapartment.h"
#include "platform/exception.h"

namespace kiv {

// A shortcut cannot be placed: its folder is unknown.
KIV_DECLARE_EXCEPTION(EShortcutError, Exception);

// The all-users Start-menu Programs folder and desktop folder, "" when the
// shell cannot deliver them (GetSpecialFolder).
std::string GetCommonProgramsFolder();
std::string GetCommonDesktopFolder();
// The current user's own Start-menu Programs folder and desktop folder (for an
// installation made for that user only), "" likewise.
std::string GetUserProgramsFolder();
std::string GetUserDesktopFolder();

// The file name the shortcut `name` gets in a folder: name + ".lnk" on
// Windows, name + ".desktop" elsewhere.
std::string ShortcutFileName(const std::string& name);

// The target's folder up to and including its last "\" or "/" ("" when the
// target has none): the shortcut's working folder.
std::string ShortcutWorkingFolder(const std::string& target);

// Writes folder + delimiter + ShortcutFileName(name), replacing an existing
// file: target, arguments, working folder ShortcutWorkingFolder(target), icon
// `iconFile` with index 0 (empty: the target's own icon). Description, hot key
// and show state are not set.
// Raises EShortcutError when `folder` is empty (the shell could not deliver
// it; the shortcut would otherwise land in the drive root), EOleSysError when
// the shell-link object cannot be created or lacks an interface. Failures in
// setting the properties or saving the file are not reported: the
// installation goes on without that shortcut.
void CreateShortcut(const std::string& target, const std::string& arguments, const std::string& folder,
                    const std::string& name, const std::string& iconFile);

}  // namespace kiv
