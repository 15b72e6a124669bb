#pragma once
// The languages the user reads, most preferred first, as language tags
// ("es-MX", "en-US"): the launcher's windows follow the first one it has a
// catalogue for.

#include <string>
#include <vector>

namespace kiv {

// Windows: the user's preferred user-interface languages
// (GetUserPreferredUILanguages), then the user's default one
// (GetUserDefaultUILanguage), which a system without the first fills in.
// POSIX: the locale's LC_ALL, LC_MESSAGES, then LANG, the first that is set
// and is not "C" or "POSIX" ("es_MX.UTF-8" reads as "es-MX").
std::vector<std::string> UserUILanguages();

}  // namespace kiv
