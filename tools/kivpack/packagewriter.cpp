/*
 * Checks a launcher, its launcher.conf, optional pictures and extra message catalogues, then
 * writes a package: the launcher's bytes followed by a ZIP archive of the other files.
 * CheckLauncherConf and CheckCatalogue turn problems into messages, which WritePackage raises as
 * EPackageError. ReadWholeFile labels each read failure with the input it concerns. The package is
 * first written to a temporary file beside the output and read back with the launcher's own
 * configuration loader and unembedder. It is moved over the output only once every entry matches.
 * EmbeddedConfig does the reverse for one entry, the embedded launcher.conf.
 */
#include "packagewriter.h"

#include <filesystem>
#include <memory>

#include "core/catalogue.h"
#include "core/embeddedunzipper.h"
#include "core/languagechoice.h"
#include "core/launcherconfiguration.h"
#include "core/signedexecutable.h"
#include "core/unembed.h"
#include "gui/picture.h"
#include "platform/asciicase.h"
#include "platform/fileops.h"
#include "platform/filestream.h"
#include "platform/fspath.h"
#include "tooltexts.h"

namespace kiv {
namespace {

// Every key the launcher knows, for spotting one hidden by spaces around "=".
const char* const kKnownKeys[] = {"ProgramName",
                                  "Publisher",
                                  "BaseURL",
                                  "UniqueInstance",
                                  "CheckUpdateProgramExitCode",
                                  "LauncherExecutablePath",
                                  "AppExecutablePath",
                                  "AppParameters",
                                  "LogFile",
                                  "OnlyAdmin",
                                  "InstallScope",
                                  "DefaultLauncherInstallDir",
                                  "DefaultAppInstallDir",
                                  "IgnoreFiles",
                                  "ExecutableFiles",
                                  "PreUpdateURL",
                                  "UpdatePublicKey",
                                  "Language",
                                  "DefaultLanguage"};
// Keys without which the launcher cannot install or start the client.
const char* const kRequiredKeys[] = {"ProgramName", "BaseURL", "LauncherExecutablePath", "AppExecutablePath"};

// Strips bytes up to 32, space and control characters, from both ends. An all-blank text gives "".
std::string Trim(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  return text.substr(begin, end - begin);
}

// Reads a file into memory and turns any library exception into an EPackageError prefixed with
// label, so the message says which input failed. An empty file gives "" without a read.
std::string ReadWholeFile(const TMessage& label, const std::string& path) {
  try {
    TFileStream file(path, TFileStream::fmOpenRead);
    std::string data(static_cast<std::size_t>(file.Size()), '\0');
    if (!data.empty()) file.ReadBuffer(data.data(), data.size());
    return data;
  } catch (const Exception& e) {
    throw EPackageError(label + ": " + e.Said());
  }
}

}  // namespace

// Runs the checks in a fixed order and returns only the first problem: byte-order mark, spaced
// keys, the UniqueInstance and CheckUpdateProgramExitCode values, required keys, then the
// launcher's own loading.
TMessage CheckLauncherConf(const std::string& text) {
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) return ToolMessage(&TToolTexts::tkivpackbom);
  const std::vector<std::string> lines = SplitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Only the text before the first '=' is the name, and lines without '=' are skipped.
    const std::string::size_type equals = lines[i].find('=');
    if (equals == std::string::npos) continue;
    const std::string name = lines[i].substr(0, equals);
    const std::string trimmed = Trim(name);
    for (const char* key : kKnownKeys) {
      if (!EqualsIgnoringCase(name, key) && EqualsIgnoringCase(trimmed, key))
        return ToolMessage(&TToolTexts::tkivpackspacedkey, {std::to_string(i + 1), key, name});
    }
  }
  const std::string uniqueInstance = ReadConfigValue(lines, "UniqueInstance");
  try {
    // Converted only to see whether it converts; an empty or absent value is accepted.
    if (!uniqueInstance.empty()) StrToBool(uniqueInstance);
  } catch (const EConvertError& e) {
    return ToolMessage(&TToolTexts::tkivpackbadvalue, {"UniqueInstance", e.Said()});
  }
  const std::string exitCode = ReadConfigValue(lines, "CheckUpdateProgramExitCode");
  try {
    if (!exitCode.empty()) StrToInt(exitCode);
  } catch (const EConvertError& e) {
    return ToolMessage(&TToolTexts::tkivpackbadvalue, {"CheckUpdateProgramExitCode", e.Said()});
  }
  // A required key that is absent or has an empty value is reported by name.
  for (const char* key : kRequiredKeys)
    if (ReadConfigValue(lines, key).empty()) return ToolMessage(&TToolTexts::tkivpackmissingkey, {key});
  // Finally the launcher's own reading of the keys.
  try {
    TLauncherConfiguration configuration;
    configuration.LoadFromLines(lines);
  } catch (const Exception& e) {
    // Any exception from the loader becomes the problem, prefixed with the file's name.
    return "launcher.conf: " + ErrorSaid(e);
  }
  return {};
}

std::string CatalogueFileLanguage(const std::string& fileName) {
  // The stem of the file name: "pt-PT.txt" gives "pt-PT".
  return PathUtf8(Utf8Path(fileName).stem());
}

TMessage CheckCatalogue(const std::string& language, const std::string& text) {
  using TKind = TCatalogueProblem::TKind;
  std::vector<TCatalogueProblem> problems;
  ParseCatalogue(language, text, problems);
  TMessage report;
  for (const TCatalogueProblem& p : problems) {
    TMessage problem;
    switch (p.Kind) {
      case TKind::Missing:
        problem = ToolMessage(&TToolTexts::tkivpackcataloguemissing, {p.Name});
        break;
      case TKind::Unknown:
        problem = ToolMessage(&TToolTexts::tkivpackcatalogueunknown, {p.Name});
        break;
      case TKind::Duplicate:
        problem = ToolMessage(&TToolTexts::tkivpackcatalogueduplicate, {p.Name});
        break;
      case TKind::Placeholders:
        problem = ToolMessage(&TToolTexts::tkivpackcatalogueplaceholders, {p.Name, p.Found, p.Expected});
        break;
      case TKind::NotAMessage:
        problem = ToolMessage(&TToolTexts::tkivpacknotamessage, {p.Name});
        break;
    }
    // Only a problem with a positive line number is wrapped in the line message.
    if (p.Line > 0) problem = ToolMessage(&TToolTexts::tkivpackcatalogueatline, {std::to_string(p.Line), problem});
    // Problems are joined by newlines, with none before the first; no problems leaves report
    // empty.
    if (!report.Empty()) report += "\n";
    report += problem;
  }
  return report;
}

void WritePackage(const TPackageSources& sources, const std::string& output) {
  const std::string launcher =
      ReadWholeFile(ToolMessage(&TToolTexts::tkivpacklauncherfile, {sources.Launcher}), sources.Launcher);
  {
    TMemoryStream stream(launcher);
    // An archive end record found in the launcher means it already carries a package, and that is
    // refused.
    if (FindEndHeader(stream) >= 0)
      throw EPackageError(ToolMessage(&TToolTexts::tkivpacklauncherzip, {sources.Launcher}));
    // An archive appended after the signature would break it and could not be
    // found behind it: the package is signed once it is built.
    if (FindCertificateTable(stream).Present())
      throw EPackageError(ToolMessage(&TToolTexts::tkivpacklaunchersigned, {sources.Launcher}));
  }
  const std::string config = ReadWholeFile("launcher.conf " + sources.Config, sources.Config);
  // launcher.conf is checked before any picture or catalogue is read.
  if (const TMessage problem = CheckLauncherConf(config); !problem.Empty()) throw EPackageError(problem);

  std::vector<TZipItem> items;
  const std::pair<const char*, const std::string*> pictures[] = {
      {"icon.png", &sources.Icon}, {"splash.png", &sources.Splash}, {"welcome.png", &sources.Welcome}};
  for (const auto& [name, path] : pictures) {
    if (path->empty()) continue;
    std::string data = ReadWholeFile(std::string(name) + " " + *path, *path);
    try {
      // Decoding only proves the picture is readable; the unchanged file bytes are what gets
      // packed.
      TPicture picture(data);
    } catch (const Exception& e) {
      throw EPackageError(std::string(name) + " " + *path + ": " + e.Said());
    }
    items.push_back({name, std::move(data)});
  }
  // launcher.conf always goes in, while pictures left empty in sources are absent.
  items.push_back({"launcher.conf", config});
  for (const std::string& path : sources.Messages) {
    const std::string language = CatalogueFileLanguage(path);
    std::string text = ReadWholeFile(path, path);
    // Checked after reading, so an unreadable file reports its read failure first even when its
    // name is not a language.
    if (PrimaryLanguage(language).empty()) throw EPackageError(ToolMessage(&TToolTexts::tkivpacknotalanguage, {path}));
    if (const TMessage problems = CheckCatalogue(language, text); !problems.Empty())
      throw EPackageError(path + ":\n" + problems);
    // Stored under the entry name PackagedCatalogueEntry gives the language, whatever folder the
    // file came from.
    items.push_back({PackagedCatalogueEntry(language), std::move(text)});
  }

  // The temporary sits beside the output, so the final move stays within one folder.
  const std::string temporary = output + ".kivpack-tmp";
  auto removeTemporary = [&] {
    std::error_code ignored;
    std::filesystem::remove(Utf8Path(temporary), ignored);
  };
  try {
    {
      TFileStream file(temporary, TFileStream::fmCreate);
      file.Write(launcher.data(), launcher.size());
      const std::string archive = BuildZipArchive(items);
      file.Write(archive.data(), archive.size());
      file.Close();
    }
    std::error_code ignored;  // the package runs where the launcher ran
    // Copies the launcher's permissions with errors ignored, so an executable launcher gives an
    // executable package.
    std::filesystem::permissions(Utf8Path(temporary), std::filesystem::status(Utf8Path(sources.Launcher)).permissions(),
                                 ignored);
    // Read it back the way the launcher will.
    TLauncherConfiguration configuration;
    // Loading the configuration and extracting each entry shows the launcher can find them. An
    // entry absent from the archive yields no value, compares unequal and fails too.
    configuration.LoadFromFile(temporary);
    TUnEmbedder unEmbedder(temporary);
    for (const auto& item : items)
      if (unEmbedder.ExtractBytes(item.Name) != item.Data)
        throw EPackageError(ToolMessage(&TToolTexts::tkivpackreadback, {item.Name}));
    // Replaces output only after the read-back passed.
    MoveFileReplacing(temporary, output);
  } catch (const EPackageError&) {
    removeTemporary();
    throw;
  } catch (const Exception& e) {
    removeTemporary();
    throw EPackageError(output + ": " + ErrorSaid(e));
  }
}

std::string EmbeddedConfig(const std::string& fileName) {
  // A package without an embedded launcher.conf yields no value and raises. Otherwise its bytes
  // are returned unchanged.
  const std::optional<std::string> config = TUnEmbedder(fileName).ExtractBytes("launcher.conf");
  if (!config) throw EPackageError(ToolMessage(&TToolTexts::tkivpacknoconf, {fileName}));
  return *config;
}

}  // namespace kiv
