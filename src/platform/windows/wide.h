#pragma once
// UTF-8 <-> UTF-16 at the Win32 boundary. Only code under platform/windows and
// gui/win32 includes this.

#include <string>
#include <string_view>

namespace kiv {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// A file path for the W calls, always in the verbatim form "\\?\X:\..." or
// "\\?\UNC\server\share\..." that the system takes exactly as it is: with the
// prefix no component is trimmed of trailing dots or blanks and no length
// limit applies, so the name given is the name the file system sees (a
// planted "core.jar." is never taken for "core.jar"). The text is normalised
// here instead of by the system: "/" becomes "\", repeated delimiters
// collapse, "." and ".." are resolved textually (never above the drive or the
// share). A relative path is taken from the current folder, "X:name" from the
// current folder of drive X, "\name" from the current folder's drive. Paths
// already in the "\\?\" or "\\.\" form are left as they are. Only for file
// system calls: text shown to users, put on command lines, in the registry or
// in shell calls takes Widen.
std::wstring WidePath(std::string_view utf8);

}  // namespace kiv
