#pragma once
// std::filesystem paths from and to the program's UTF-8 strings. A plain
// std::string given to std::filesystem::path is read in the ANSI code page on
// Windows, which garbles non-ASCII folder names; these go through char8_t.

#include <filesystem>
#include <string>
#include <string_view>

namespace kiv {

inline std::filesystem::path Utf8Path(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string PathUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace kiv
