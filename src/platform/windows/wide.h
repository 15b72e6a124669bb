#pragma once
// UTF-8 <-> UTF-16 at the Win32 boundary. Only code under platform/windows and
// gui/win32 includes this.

#include <string>
#include <string_view>

namespace kiv {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// A file path for the W calls: Widen(path), and for an absolute path long
// enough to meet MAX_PATH limits (CreateDirectoryW stops 12 characters short)
// its normalised form with the "\\?\" prefix, which lifts the limit without
// the registry setting that a longPathAware manifest needs.
std::wstring WidePath(std::string_view utf8);

}  // namespace kiv
