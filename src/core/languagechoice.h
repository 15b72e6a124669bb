#pragma once
// Which catalogue the launcher speaks: the one the package forces
// (`Language=` in launcher.conf), else the first of the user's interface
// languages a catalogue covers, else the package's `DefaultLanguage`
// (Brazilian Portuguese when it names none), else Portuguese. A tag is
// covered by a catalogue the package brings for that tag or for its primary
// language ("messages/<tag>.txt" in its archive), else by the built-in one of
// its primary language: any "es-*" reads Spanish, any "pt-*" Portuguese.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue.h"

namespace kiv {

// The catalogue a package brings for exactly `tag`, or nullopt.
using TPackagedCatalogue = std::function<std::optional<TCatalogue>(const std::string& tag)>;

TCatalogue ChooseCatalogue(const std::string& forced, const std::vector<std::string>& preferred,
                           const std::string& defaultLanguage, const TPackagedCatalogue& packaged);

// The archive entry that holds a package's catalogue for `tag`.
std::string PackagedCatalogueEntry(const std::string& tag);

// Chooses from the package `fileName` (its launcher.conf and catalogues) and
// the user's interface languages, and makes the choice the catalogue in use.
// A file without a package leaves the choice to the user's languages.
void UseLauncherLanguage(const std::string& fileName);

}  // namespace kiv
