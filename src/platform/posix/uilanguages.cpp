/*
 * Takes the interface language from the first non-empty of LC_ALL, LC_MESSAGES and LANG.
 */
#include "platform/uilanguages.h"

#include <cstdlib>

namespace kiv {

std::vector<std::string> UserUILanguages() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string tag(value);
    if (tag == "C" || tag == "POSIX" || tag.compare(0, 2, "C.") == 0) return {};
    // Cuts off the codeset and modifier, then turns "_" into "-": "de_DE.UTF-8@euro" gives
    // "de-DE".
    tag = tag.substr(0, tag.find_first_of(".@"));
    for (char& c : tag)
      if (c == '_') c = '-';
    return {tag};
  }
  return {};
}

}  // namespace kiv
