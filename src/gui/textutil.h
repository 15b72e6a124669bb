#pragma once
// UTF-8 helpers of the toolkit: character counts and positions are in code
// points (the win32 backend converts to UTF-16 units at its boundary).

#include <string>
#include <vector>

namespace kiv::gui {

std::u32string DecodeUtf8(const std::string& text);
std::string EncodeUtf8(const std::u32string& text);
int Utf8Length(const std::string& text);
// Splits at CR LF, LF or CR; "" gives no line; "a\r\n" gives "a" and "".
std::vector<std::string> SplitLines(const std::string& text);
std::string JoinLines(const std::vector<std::string>& lines);  // CR LF between lines

}  // namespace kiv::gui
