/*
 * Picks the message catalogue by trying the forced language, then the user's languages, then the
 * package default, each through Covering. UseLauncherLanguage reads launcher.conf from the file's
 * archive. It supplies a hook that parses a packaged catalogue only when that configuration was
 * found.
 */
#include "core/languagechoice.h"

#include "core/launcherconfiguration.h"
#include "core/unembed.h"
#include "platform/uilanguages.h"

namespace kiv {
namespace {

std::optional<TCatalogue> Covering(const std::string& tag, const TPackagedCatalogue& packaged) {
  // A tag with no primary language part is skipped; for "pt-BR" the package is asked for "pt-BR",
  // then "pt", before the built-in catalogue.
  if (PrimaryLanguage(tag).empty()) return std::nullopt;
  if (packaged) {
    if (auto own = packaged(tag)) return own;
    if (auto own = packaged(PrimaryLanguage(tag))) return own;
  }
  return BuiltInCatalogue(tag);
}

}  // namespace

TCatalogue ChooseCatalogue(const std::string& forced, const std::vector<std::string>& preferred,
                           const std::string& defaultLanguage, const TPackagedCatalogue& packaged) {
  if (auto chosen = Covering(forced, packaged)) return *chosen;
  for (const std::string& tag : preferred)
    if (auto chosen = Covering(tag, packaged)) return *chosen;
  if (auto chosen = Covering(defaultLanguage.empty() ? "pt-BR" : defaultLanguage, packaged)) return *chosen;
  // Reached when even the default tag is uncovered; the dereference relies on BuiltInCatalogue
  // covering "pt".
  return *BuiltInCatalogue("pt");
}

std::string PackagedCatalogueEntry(const std::string& tag) { return "messages/" + tag + ".txt"; }

void UseLauncherLanguage(const std::string& fileName) {
  std::vector<std::string> lines;
  TUnEmbedder unEmbedder(fileName);
  try {
    if (auto conf = unEmbedder.ExtractText("launcher.conf")) lines = *conf;
  } catch (const std::exception&) {
    // No package (or a damaged one, which loading the configuration reports).
  }
  const TPackagedCatalogue packaged = [&](const std::string& tag) -> std::optional<TCatalogue> {
    // Without launcher.conf lines no archive entry is looked up, so a file without a package only
    // gets built-in catalogues.
    if (lines.empty()) return std::nullopt;
    try {
      const std::optional<std::string> text = unEmbedder.ExtractBytes(PackagedCatalogueEntry(tag));
      if (!text) return std::nullopt;
      std::vector<TCatalogueProblem> problems;
      TCatalogue catalogue = ParseCatalogue(tag, *text, problems);
      // kivpack refuses such a catalogue; one that got in anyway is not used.
      if (problems.empty()) return catalogue;
    } catch (const std::exception&) {
    }
    return std::nullopt;
  };
  UseCatalogue(ChooseCatalogue(ReadConfigValue(lines, "Language"), UserUILanguages(),
                               ReadConfigValue(lines, "DefaultLanguage"), packaged));
}

}  // namespace kiv
