#pragma once
// UTF-8 <-> UTF-16 at the Win32 boundary. Only code under platform/windows and
// gui/win32 includes this.

#include <string>
#include <string_view>

namespace kiv {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace kiv
