#include "platform/uilanguages.h"

#include <windows.h>

#include "platform/windows/wide.h"

namespace kiv {

std::vector<std::string> UserUILanguages() {
  std::vector<std::string> languages;
  ULONG count = 0;
  ULONG size = 0;
  if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) && size > 0) {
    std::wstring buffer(size, L'\0');
    if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer.data(), &size)) {
      // A list of names, each ended by a null, the whole ended by another.
      for (const wchar_t* name = buffer.c_str(); *name != L'\0'; name += wcslen(name) + 1)
        languages.push_back(Narrow(name));
    }
  }
  wchar_t name[LOCALE_NAME_MAX_LENGTH];
  if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) > 0)
    languages.push_back(Narrow(name));
  return languages;
}

}  // namespace kiv
