// Text helpers of the end-to-end driver: UTF-8/UTF-16 at the Win32 boundary,
// caption matching that ignores access-key markers, and output that reaches a
// Unix pipe byte for byte.
#pragma once

#include <string>

namespace kiv::e2e {

std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

// "&Próximo" -> "Próximo"; "&&" stands for one literal "&".
std::wstring StripAccelerator(const std::wstring& caption);

// Equal after removing access-key markers on both sides.
bool SameCaption(const std::wstring& a, const std::wstring& b);

// One line of a listing: tabs, CR and LF written as \t, \r, \n, backslash doubled.
std::string Escape(const std::wstring& text);

// Writes UTF-8 bytes to standard output (or error) unchanged.
void Out(const std::string& text);
void Err(const std::string& text);

}  // namespace kiv::e2e
