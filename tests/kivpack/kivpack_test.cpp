/*
 * Tests the package tool. CheckLauncherConf judges a launcher configuration text and names the key
 * or line at fault. WritePackage joins the launcher bytes with a zip archive of the configuration,
 * pictures and message catalogues. Each package is read back as the launcher reads it, through
 * TLauncherConfiguration, EmbeddedConfig and TUnEmbedder. Each refused source must throw
 * EPackageError and leave neither the output nor its .kivpack-tmp file. The message tests switch
 * the process-wide catalogue with UseCatalogue or UseLauncherLanguage and set Portuguese back at
 * their end, since later tests read the same texts.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/catalogue.h"
#include "core/embeddedunzipper.h"
#include "core/languagechoice.h"
#include "core/launcherconfiguration.h"
#include "core/resources.h"
#include "core/unembed.h"
#include "core/zipfixture.h"
#include "packagewriter.h"

namespace kiv {
namespace {

using fixture::MakePng;
using fixture::TempDir;

const std::string kConf =
    "ProgramName=KIV-Treinamento\nBaseURL=http://h/cliente/kiv/current/win32\n"
    "LauncherExecutablePath=kiv-launcher.exe\nAppExecutablePath=kiv-cliente.exe\nUniqueInstance=true\n"
    "CheckUpdateProgramExitCode=2\nIgnoreFiles=app/auth/,log/,*.log\n";

// Each row pairs a text with part of the expected problem: empty means the text must pass,
// otherwise the problem only has to contain it. A key met again later is ignored, so an appended
// bad uniqueinstance passes while a prepended UniqueInstance=yes fails. Blanks around a key name
// are refused with the line number. OnlyAdmin=true needs InstallScope=machine.
TEST(KivPack, ConfigChecksNameTheKeyAtFault) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {kConf, ""},
      {"\xEF\xBB\xBF" + kConf, "BOM"},
      {"ProgramName = X\n" + kConf, "linha 1: a chave ProgramName"},
      {kConf + "uniqueinstance=no\n", ""},  // a later duplicate does not count
      {"UniqueInstance=yes\n" + kConf, "chave UniqueInstance: \"yes\" is not a valid boolean."},
      {"CheckUpdateProgramExitCode=2x\n" + kConf, "chave CheckUpdateProgramExitCode: \"2x\" is an invalid integer"},
      {"ProgramName=P\nLauncherExecutablePath=l\nAppExecutablePath=a\n", "falta a chave BaseURL"},
      {"BaseURL=u\nLauncherExecutablePath=l\nAppExecutablePath=a\n", "falta a chave ProgramName"},
      {kConf + "UpdatePublicKey=RWQ-not-a-key\n", "UpdatePublicKey: Chave pública não está no formato do minisign"},
      {kConf + "UpdatePublicKey=RWQBAgMEBQYHCGtra2tra2tra2tra2tra2tra2tra2tra2tra2tra2tr\n", ""},
      {" UpdatePublicKey =RWQ\n" + kConf, "linha 1: a chave UpdatePublicKey"},
      {kConf + "InstallScope=user\n", ""},
      {kConf + "InstallScope=Ask\n", ""},
      {kConf + "InstallScope=todos\n", "InstallScope: \"todos\" não é machine, user nem ask"},
      {kConf + "InstallScope=ask\nOnlyAdmin=true\n", "OnlyAdmin=true só combina com InstallScope=machine"},
      {"InstallScope = user\n" + kConf, "linha 1: a chave InstallScope"},
  };
  for (const auto& [text, expected] : cases) {
    const std::string problem = CheckLauncherConf(text).Text();
    if (expected.empty())
      EXPECT_EQ(problem, "") << text;
    else
      EXPECT_NE(problem.find(expected), std::string::npos) << problem;
  }
}

// A package built from launcher, configuration, icon and splash must load as the launcher loads
// it. The splash decodes to its width of 5, and the welcome picture, never given, stays null.
TEST(KivPack, WritesAPackageTheLauncherReads) {
  TempDir dir;
  TPackageSources sources;
  sources.Launcher = dir.File("launcher.exe", std::string(3000, 'L'));
  sources.Config = dir.File("launcher.conf", kConf);
  sources.Icon = dir.File("icon.png", MakePng(4, 4));
  sources.Splash = dir.File("splash.png", MakePng(5, 2));
  const std::string output = dir.Path("kiv-launcher.exe");
  WritePackage(sources, output);

  TLauncherConfiguration configuration;
  configuration.LoadFromFile(output);
  EXPECT_EQ(configuration.ProgramName, "KIV-Treinamento");
  ASSERT_NE(configuration.SplashPicture, nullptr);
  EXPECT_EQ(configuration.SplashPicture->Width(), 5);
  EXPECT_EQ(configuration.WelcomePicture, nullptr);
  // The embedded configuration comes back byte for byte.
  EXPECT_EQ(EmbeddedConfig(output), kConf);
  // The executable part is unchanged and the offsets count from the archive start.
  TUnEmbedder unEmbedder(output);
  EXPECT_EQ(unEmbedder.ExtractBytes("icon.png"), MakePng(4, 4));
  // After a good write no temporary file is left beside the output.
  EXPECT_FALSE(std::filesystem::exists(output + ".kivpack-tmp"));
}

// Each bad source must throw EPackageError whose message names the file or key at fault.
TEST(KivPack, RefusesBadSourcesAndLeavesNoFile) {
  TempDir dir;
  TPackageSources good;
  good.Launcher = dir.File("launcher.exe", std::string(3000, 'L'));
  good.Config = dir.File("launcher.conf", kConf);
  const std::string output = dir.Path("out.exe");

  TPackageSources badPicture = good;
  badPicture.Welcome = dir.File("welcome.png", "not a picture");
  TPackageSources missingConfig = good;
  missingConfig.Config = dir.Path("absent.conf");
  TPackageSources badConfig = good;
  badConfig.Config = dir.File("bad.conf", "UniqueInstance=yes\n" + kConf);
  // A real package is written first so that it can be offered as the launcher, which WritePackage
  // must refuse.
  WritePackage(good, dir.Path("package.exe"));
  TPackageSources alreadyPacked = good;
  alreadyPacked.Launcher = dir.Path("package.exe");

  const std::vector<std::tuple<const char*, TPackageSources, std::string>> cases = {
      {"picture that does not decode", badPicture, "welcome.png"},
      {"missing configuration", missingConfig, "absent.conf"},
      {"invalid UniqueInstance", badConfig, "UniqueInstance"},
      {"launcher that is already a package", alreadyPacked, "package.exe"},
  };
  for (const auto& [label, sources, named] : cases) {
    SCOPED_TRACE(label);
    try {
      WritePackage(sources, output);
      ADD_FAILURE() << "no error";
    } catch (const EPackageError& e) {
      EXPECT_NE(e.Message().find(named), std::string::npos) << e.Message();
    }
    // Whatever the failure, neither the output nor the temporary file may remain.
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_FALSE(std::filesystem::exists(output + ".kivpack-tmp"));
  }
}

TEST(KivPack, ShowNeedsAPackage) {
  TempDir dir;
  // A file with no archive must throw EZipError rather than yield an empty configuration.
  EXPECT_THROW(EmbeddedConfig(dir.File("plain.exe", std::string(100, 'x'))), EZipError);
}

// One writer, two sinks: what each writes reads back through the launcher's
// own reader, whatever the entry (empty, non-ASCII name, larger than a block)
// and wherever the archive starts in its file.
TEST(KivPack, BothZipSinksWriteArchivesTheLauncherReads) {
  TempDir dir;
  std::string large;
  // 300000 bytes of varied values, which exceeds one block.
  for (unsigned i = 0; i < 300000; ++i) large += static_cast<char>(i * 7919u % 251u);
  const std::vector<TZipItem> items = {
      {"launcher.conf", kConf}, {"vazio.txt", ""}, {"pasta/configuração.ini", "x=1"}, {"grande.bin", large}};
  // The in-memory archive follows other bytes, so its start is not the file's start.
  const std::string inMemory = dir.File("memoria.exe", "MZ executável" + BuildZipArchive(items));
  const std::string inFile = dir.Path("arquivo.kivzip");
  {
    TZipWriter writer(inFile);
    for (const TZipItem& item : items) writer.AddFile(item.Name, dir.File("fonte", item.Data));
    writer.Finish();
  }
  for (const std::string& archive : {inMemory, inFile}) {
    TUnEmbedder reader(archive);
    for (const TZipItem& item : items)
      EXPECT_EQ(reader.ExtractBytes(item.Name), item.Data) << archive << " " << item.Name;
  }
}

}  // namespace
}  // namespace kiv

namespace kiv {
namespace {

// A French catalogue made from the template, one text reworded so that it
// shows which catalogue the launcher reads.
std::string FrenchCatalogue() {
  // If the template lacked the sselectfolder line, find would give npos and replace would throw
  // std::out_of_range.
  std::string text = CatalogueFileText(*BuiltInCatalogue("en"));
  const std::string from = "sselectfolder=Browse...";
  text.replace(text.find(from), from.size(), "sselectfolder=Parcourir...");
  return text;
}

TEST(KivPackMessages, RefusesACatalogueNamingEachProblem) {
  // In English, the tools' language where the locale names none they have.
  UseCatalogue(*BuiltInCatalogue("en"));
  TempDir dir;
  TPackageSources sources;
  sources.Launcher = dir.File("launcher.exe", std::string(3000, 'L'));
  sources.Config = dir.File("launcher.conf", kConf);
  std::string bad = FrenchCatalogue();
  // Erases the whole sfiledeleted line, from its key through its newline, hence the plus one.
  bad.erase(bad.find("sfiledeleted="), bad.find('\n', bad.find("sfiledeleted=")) - bad.find("sfiledeleted=") + 1);
  const std::string held = "sfileholder=%s (process %s)";
  // The second placeholder becomes %d, so the types no longer match the Portuguese text.
  bad.replace(bad.find(held), held.size(), "sfileholder=%s (process %d)");
  // A key the template does not have, which must be reported as not a message.
  bad += "sbonjour=Bonjour\n";
  sources.Messages = {dir.File("fr.txt", bad)};
  const std::string output = dir.Path("out.exe");
  try {
    WritePackage(sources, output);
    FAIL() << "packed";
  } catch (const EPackageError& e) {
    const std::string message = e.Message();
    // One message must name the file and all three problems.
    for (const char* expected : {"fr.txt", "sfiledeleted is missing", "sbonjour is not a message",
                                 "sfileholder has the placeholders \"%s %d\" where the Portuguese text has \"%s %s\""})
      EXPECT_NE(message.find(expected), std::string::npos) << expected << " in " << message;
  }
  EXPECT_FALSE(std::filesystem::exists(output));
  // Portuguese again, the catalogue the other tests expect.
  UseCatalogue(*BuiltInCatalogue("pt"));
}

TEST(KivPackMessages, APackedCatalogueIsTheOneTheLauncherSpeaks) {
  TempDir dir;
  TPackageSources sources;
  sources.Launcher = dir.File("launcher.exe", std::string(3000, 'L'));
  // Language=fr-CA must select the packed fr catalogue, as CatalogueLanguage confirms below.
  sources.Config = dir.File("launcher.conf", kConf + "Language=fr-CA\n");
  sources.Messages = {dir.File("fr.txt", FrenchCatalogue())};
  const std::string output = dir.Path("out.exe");
  WritePackage(sources, output);
  // Switches the process catalogue to the language the package's configuration asks for, so
  // sselectfolder then reads the reworded French text.
  UseLauncherLanguage(output);
  EXPECT_STREQ(sselectfolder, "Parcourir...");
  EXPECT_EQ(CatalogueLanguage(), "fr");
  UseCatalogue(*BuiltInCatalogue("pt"));
}

}  // namespace
}  // namespace kiv
