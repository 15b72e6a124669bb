#include "platform/filewalk.h"

#include <windows.h>

#include "platform/windows/wide.h"

namespace kiv {

std::string FileNameKey(const std::string& path) {
  std::wstring wide = Widen(path);
  if (wide.empty()) return path;
  // NTFS compares names by upper-casing them character by character, without
  // regard to the user's language: the invariant mapping is the closest match.
  std::wstring upper(wide.size(), L'\0');
  const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), static_cast<int>(wide.size()),
                                   upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
  if (length <= 0) return path;
  upper.resize(static_cast<std::size_t>(length));
  return Narrow(upper);
}

}  // namespace kiv
