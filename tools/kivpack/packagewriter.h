#pragma once
// A launcher package: the launcher executable followed by a ZIP archive (Deflate,
// offsets counted from the archive's start) holding launcher.conf and the
// optional pictures icon.png, splash.png and welcome.png, and the catalogues of
// languages the launcher does not have built in (messages/<language>.txt).

#include <string>
#include <vector>

#include "platform/exception.h"
#include "zipwriter.h"  // BuildZipArchive: the package's archive

namespace kiv {

// The package cannot be built; the message names the file or key at fault.
KIV_DECLARE_EXCEPTION(EPackageError, Exception);

struct TPackageSources {
  std::string Launcher;  // the launcher executable, without a package
  std::string Config;    // launcher.conf
  std::string Icon;      // each picture optional: "" leaves it out
  std::string Splash;
  std::string Welcome;
  // Catalogue files (core/catalogue.h), each named after its language:
  // "fr.txt", "pt-PT.txt".
  std::vector<std::string> Messages;
};

// What keeps a catalogue file from being packed, one problem a line naming
// its message; nothing when it can be packed.
TMessage CheckCatalogue(const std::string& language, const std::string& text);

// The language a catalogue file is for: its name without folder and
// extension ("fr" for "po/fr.txt").
std::string CatalogueFileLanguage(const std::string& fileName);

// Checks launcher.conf the way the launcher reads it, plus what a package needs
// (no byte-order mark, no key hidden by spaces around "=", the keys the
// launcher cannot work without). Returns nothing when it is fine, or the problem.
TMessage CheckLauncherConf(const std::string& text);

// Validates every source, writes the package to `output` (through a temporary
// file beside it, so a failure leaves no half-written package), then reads it
// back with the launcher's own loader. Raises EPackageError.
void WritePackage(const TPackageSources& sources, const std::string& output);

// The launcher.conf embedded in the package `fileName`, byte for byte.
std::string EmbeddedConfig(const std::string& fileName);

}  // namespace kiv
