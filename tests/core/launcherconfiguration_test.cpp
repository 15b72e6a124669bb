/*
 * Tests TLauncherConfiguration, which reads key=value lines from a launcher.conf embedded in the
 * running module's file, along with optional icon, splash and welcome pictures. ModuleFileFixture
 * builds a package, points the module file name at it, and clears that override in TearDown.
 * LoadFromLines is also tested directly to pin each key's parsing: case-insensitive key names,
 * first occurrence wins, values kept verbatim, per-key defaults and value errors. Default install
 * folders are the system folders plus "\" and the program name. SplitDelimitedList, the list rule
 * used for IgnoreFiles, is tested last.
 */
#include "core/launcherconfiguration.h"

#include <gtest/gtest.h>

#include "core/embeddedunzipper.h"
#include "core/zipfixture.h"
#include "platform/modulefile.h"
#include "platform/specialfolder.h"

namespace kiv {
namespace {

using fixture::BuildZip;
using fixture::MakePng;
using fixture::TempDir;

// The shipped text; IgnoreFiles is split by the list rule below, and AppParameters stays one
// string.
const std::string kShipped =
    "ProgramName=KIV-Treinamento\n"
    "BaseURL=http://kiv.example/cliente/kiv/current/win32\n"
    "PreUpdateURL=http://kiv.example/cliente/kiv/next/win32\n"
    "LauncherExecutablePath=kiv-launcher.exe\n"
    "AppExecutablePath=kiv-cliente.exe\n"
    "UniqueInstance=true\n"
    "OnlyAdmin=true\n"
    "CheckUpdateProgramExitCode=2\n"
    "AppParameters=treinamento https://kiv.example/kiv-servico http://kiv.example/cliente/mapakiv\n"
    "IgnoreFiles=app/auth/,app/bd/,app/conf/,log/,*.log\n"
    "LogFile=log/kiv-launcher.log\n";

std::vector<std::string> Lines(std::initializer_list<const char*> lines) { return {lines.begin(), lines.end()}; }

// Points the module file name at a fixture package for one test.
class ModuleFileFixture : public ::testing::Test {
 protected:
  // Clears the module file name set by Package, so no later test reads this fixture.
  void TearDown() override { SetModuleFileNameForTesting(""); }
  std::string Package(const std::vector<fixture::ZipEntrySpec>& entries) {
    const std::string path = dir_.File("kiv-launcher.exe", BuildZip(entries));
    SetModuleFileNameForTesting(path);
    return path;
  }
  TempDir dir_;
};

class LauncherConfigurationTest : public ModuleFileFixture {};

TEST_F(LauncherConfigurationTest, LoadsTheShippedPackage) {
  const std::string icon = MakePng(64, 64);
  const std::string splash = MakePng(50, 20);
  const std::string welcome = MakePng(16, 32);
  Package({{"icon.png", icon}, {"splash.png", splash}, {"welcome.png", welcome}, {"launcher.conf", kShipped}});
  TLauncherConfiguration c;
  c.LoadFromEmbedded();
  EXPECT_EQ(c.ProgramName, "KIV-Treinamento");
  EXPECT_EQ(c.Publisher, "");
  EXPECT_EQ(c.BaseURL, "http://kiv.example/cliente/kiv/current/win32");
  EXPECT_EQ(c.LauncherExecutablePath, "kiv-launcher.exe");
  EXPECT_EQ(c.AppExecutablePath, "kiv-cliente.exe");
  EXPECT_EQ(c.AppParameters, "treinamento https://kiv.example/kiv-servico http://kiv.example/cliente/mapakiv");
  EXPECT_TRUE(c.UniqueInstance);
  EXPECT_TRUE(c.OnlyAdmin);
  EXPECT_TRUE(c.HasCheckUpdateProgramExitCode);
  EXPECT_EQ(c.CheckUpdateProgramExitCode, 2);
  EXPECT_EQ(c.LogFile, "log/kiv-launcher.log");
  EXPECT_EQ(c.IgnoreFiles, Lines({"app/auth/", "app/bd/", "app/conf/", "log/", "*.log"}));
  EXPECT_TRUE(c.ExecutableFiles.empty());
  // Built with "\\" as the separator on every platform: the special folder, a backslash, then
  // ProgramName.
  EXPECT_EQ(c.DefaultLauncherInstallDir, GetSpecialFolder(CSIDL_PROGRAM_FILES_ID) + "\\KIV-Treinamento");
  EXPECT_EQ(c.DefaultAppInstallDir, GetSpecialFolder(CSIDL_COMMON_APPDATA_ID) + "\\KIV-Treinamento");
  ASSERT_NE(c.IconPicture, nullptr);
  ASSERT_NE(c.SplashPicture, nullptr);
  ASSERT_NE(c.WelcomePicture, nullptr);
  EXPECT_EQ(c.IconPicture->Bytes(), icon);
  EXPECT_EQ(c.SplashPicture->Width(), 50);
  EXPECT_EQ(c.WelcomePicture->Height(), 32);
}

TEST_F(LauncherConfigurationTest, MissingPicturesAreNoError) {
  // The "\r\n" ending also reads; with only the icon present, the other two pictures stay null.
  Package({{"icon.png", MakePng(2, 2)}, {"launcher.conf", "ProgramName=P\r\n"}});
  TLauncherConfiguration c;
  c.LoadFromEmbedded();
  EXPECT_NE(c.IconPicture, nullptr);
  EXPECT_EQ(c.SplashPicture, nullptr);
  EXPECT_EQ(c.WelcomePicture, nullptr);
}

TEST_F(LauncherConfigurationTest, LoadFailures) {
  struct Case {
    const char* label;
    std::vector<fixture::ZipEntrySpec> entries;
    std::string error;
  };
  // A missing launcher.conf is an EConfigurationError here, though the unembedder itself only
  // reports it as nullopt. Errors from the archive, the picture and value conversion pass through
  // with their own classes.
  const std::vector<Case> cases = {
      {"no launcher.conf", {{"icon.png", MakePng(1, 1)}}, "EConfigurationError"},
      {"picture that is not one", {{"launcher.conf", "ProgramName=P"}, {"splash.png", "not a png"}}, "EInvalidGraphic"},
      {"bad Boolean", {{"launcher.conf", "UniqueInstance=yes"}}, "EConvertError"},
      {"damaged entry", {{"launcher.conf", "A=1", 8, 7u}}, "EZipError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Package(c.entries);
    TLauncherConfiguration configuration;
    try {
      configuration.LoadFromEmbedded();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.ClassName(), c.error) << e.Message();
    }
  }
}

TEST_F(LauncherConfigurationTest, NoArchiveAppended) {
  // 5000 bytes with no archive: the unembedder's EZipError arrives unchanged.
  SetModuleFileNameForTesting(dir_.File("plain.exe", std::string(5000, 'M')));
  TLauncherConfiguration c;
  try {
    c.LoadFromEmbedded();
    FAIL() << "no error";
  } catch (const EZipError& e) {
    EXPECT_EQ(e.Message(), "Embedded ZIP file not Found");
  }
}

TEST(LauncherConfigurationKeys, UniqueInstanceValues) {
  // The word "true" in any case, or any nonzero number such as "-1" or "2.5", is true. Empty,
  // "0.0" and "-0" are false. Surrounding spaces and trailing text are refused.
  const std::vector<std::pair<const char*, bool>> valid = {
      {"TRUE", true}, {"true", true},   {"tRuE", true}, {"1", true},    {"-1", true}, {"2.5", true},
      {"0", false},   {"False", false}, {"", false},    {"0.0", false}, {"-0", false}};
  for (const auto& [value, expected] : valid) {
    TLauncherConfiguration c;
    c.LoadFromLines({std::string("UniqueInstance=") + value});
    EXPECT_EQ(c.UniqueInstance, expected) << value;
  }
  for (const char* value : {"yes", " true", "true ", "1x", "-", "."}) {
    TLauncherConfiguration c;
    try {
      c.LoadFromLines({std::string("UniqueInstance=") + value});
      ADD_FAILURE() << value;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("\"") + value + "\" is not a valid boolean.");
    }
  }
}

TEST(LauncherConfigurationKeys, CheckUpdateProgramExitCodeValues) {
  const std::vector<std::pair<const char*, std::int32_t>> valid = {
      {"2", 2}, {"-1", -1}, {"+7", 7}, {"007", 7}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}};
  for (const auto& [value, expected] : valid) {
    TLauncherConfiguration c;
    c.LoadFromLines({std::string("CheckUpdateProgramExitCode=") + value});
    EXPECT_TRUE(c.HasCheckUpdateProgramExitCode);
    EXPECT_EQ(c.CheckUpdateProgramExitCode, expected) << value;
  }
  TLauncherConfiguration empty;
  // An empty value sets no code: the flag stays false and the value stays 0.
  empty.LoadFromLines({"CheckUpdateProgramExitCode="});
  EXPECT_FALSE(empty.HasCheckUpdateProgramExitCode);
  EXPECT_EQ(empty.CheckUpdateProgramExitCode, 0);
  for (const char* value : {"2x", "2147483648", "-2147483649", "99999999999999999999", " 2", "-", "0x10"}) {
    TLauncherConfiguration c;
    try {
      c.LoadFromLines({std::string("CheckUpdateProgramExitCode=") + value});
      ADD_FAILURE() << value;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("\"") + value + "\" is an invalid integer");
    }
  }
}

TEST(LauncherConfigurationKeys, BackgroundCheckValues) {
  struct Case {
    std::vector<std::string> lines;
    std::int32_t minutes, rate;
  };
  // The defaults are 60 minutes and a rate of 256. Zero is accepted, and an empty value keeps the
  // default.
  const Case cases[] = {
      {{}, 60, 256},
      {{"BackgroundCheckMinutes=0"}, 0, 256},
      {{"backgroundcheckminutes=15", "MaxBackgroundRate=0"}, 15, 0},
      {{"BackgroundCheckMinutes=", "MaxBackgroundRate=1024"}, 60, 1024},
  };
  for (const Case& c : cases) {
    TLauncherConfiguration configuration;
    configuration.LoadFromLines(c.lines);
    EXPECT_EQ(configuration.BackgroundCheckMinutes, c.minutes) << testing::PrintToString(c.lines);
    EXPECT_EQ(configuration.MaxBackgroundRate, c.rate) << testing::PrintToString(c.lines);
  }
  // A second load does not keep the first one's values.
  TLauncherConfiguration reloaded;
  reloaded.LoadFromLines({"BackgroundCheckMinutes=5", "MaxBackgroundRate=9"});
  // Each load starts again from the defaults, so an empty load undoes the first.
  reloaded.LoadFromLines({});
  EXPECT_EQ(reloaded.BackgroundCheckMinutes, 60);
  EXPECT_EQ(reloaded.MaxBackgroundRate, 256);
  // A negative value is an EConfigurationError, while a non-number is an EConvertError.
  for (const char* line : {"BackgroundCheckMinutes=-1", "MaxBackgroundRate=-5"}) {
    TLauncherConfiguration c;
    EXPECT_THROW(c.LoadFromLines({line}), EConfigurationError) << line;
  }
  TLauncherConfiguration c;
  EXPECT_THROW(c.LoadFromLines({"MaxBackgroundRate=fast"}), EConvertError);
}

TEST(LauncherConfigurationKeys, InstallScopeValues) {
  const struct {
    std::vector<std::string> lines;
    TInstallScope scope;
    const char* error;  // "" when the lines load
  } cases[] = {
      {{}, TInstallScope::Machine, ""},
      {{"InstallScope="}, TInstallScope::Machine, ""},
      {{"installscope=MACHINE"}, TInstallScope::Machine, ""},
      {{"InstallScope=user"}, TInstallScope::User, ""},
      {{"InstallScope=Ask"}, TInstallScope::Ask, ""},
      {{"InstallScope=machine", "OnlyAdmin=true"}, TInstallScope::Machine, ""},
      {{"InstallScope= user"}, TInstallScope::Machine, "InstallScope: \" user\" não é machine, user nem ask"},
      {{"InstallScope=everyone"}, TInstallScope::Machine, "InstallScope: \"everyone\" não é machine, user nem ask"},
      // One user's installation never asks for administrator rights.
      {{"InstallScope=user", "OnlyAdmin=true"},
       TInstallScope::User,
       "OnlyAdmin=true só combina com InstallScope=machine"},
      {{"InstallScope=ask", "OnlyAdmin=true"},
       TInstallScope::Ask,
       "OnlyAdmin=true só combina com InstallScope=machine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines.empty() ? "" : c.lines[0]);
    std::vector<std::string> lines = c.lines;
    // Every case gets the same three lines in front, so only the scope lines under test differ.
    lines.insert(lines.begin(), {"ProgramName=P", "DefaultLauncherInstallDir=C:\\P", "DefaultAppInstallDir=app"});
    TLauncherConfiguration config;
    // An empty error text marks the cases that must load.
    if (*c.error == 0) {
      config.LoadFromLines(lines);
      EXPECT_EQ(config.InstallScope, c.scope);
      continue;
    }
    try {
      config.LoadFromLines(lines);
      ADD_FAILURE() << "loaded";
    } catch (const EConfigurationError& e) {
      EXPECT_EQ(e.Message(), c.error);
    }
  }
}

TEST(LauncherConfigurationKeys, LookupRules) {
  SetSpecialFolderRootForTesting("");
  TLauncherConfiguration c;
  // "ProgramName " keeps its space before "=", so it matches no key. Lines without "=" and empty
  // lines are skipped. Only the first "=" splits, so "A=B" is the value.
  c.LoadFromLines({"ProgramName = Test", "baseurl=http://first/", "BaseURL=http://second/", "no equals sign", "",
                   "Publisher=A=B", "appparameters= x ", "OnlyAdmin=True", "LOGFILE=log.txt"});
  EXPECT_EQ(c.ProgramName, "");  // the name is "ProgramName " with a space
  // With no ProgramName, the default folders end in a lone "\\".
  EXPECT_EQ(c.DefaultLauncherInstallDir, GetSpecialFolder(CSIDL_PROGRAM_FILES_ID) + "\\");
  EXPECT_EQ(c.DefaultAppInstallDir, GetSpecialFolder(CSIDL_COMMON_APPDATA_ID) + "\\");
  EXPECT_EQ(c.BaseURL, "http://first/");
  EXPECT_EQ(c.Publisher, "A=B");
  EXPECT_EQ(c.AppParameters, " x ");
  // Unlike UniqueInstance, OnlyAdmin here reads "True" as false.
  EXPECT_FALSE(c.OnlyAdmin);  // only the lower-case word counts
  EXPECT_EQ(c.LogFile, "log.txt");

  TLauncherConfiguration d;
  // The BOM stays part of the first key, so ProgramName is not set. The later keys still load and
  // replace the computed default folders.
  d.LoadFromLines({"\xEF\xBB\xBFProgramName=X", "DefaultLauncherInstallDir=D:\\L", "DefaultAppInstallDir=app"});
  EXPECT_EQ(d.ProgramName, "");  // a byte-order mark belongs to the first key
  EXPECT_EQ(d.DefaultLauncherInstallDir, "D:\\L");
  EXPECT_EQ(d.DefaultAppInstallDir, "app");
}

TEST(LauncherConfigurationKeys, CrLfReadsLikeLf) {
  TempDir dir;
  std::string crlf;
  // The same text with every "\n" turned into "\r\n".
  for (char ch : kShipped) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  TLauncherConfiguration lf;
  TLauncherConfiguration cr;
  lf.LoadFromFile(dir.File("lf.exe", BuildZip({{"launcher.conf", kShipped}})));
  cr.LoadFromFile(dir.File("crlf.exe", BuildZip({{"launcher.conf", crlf}})));
  EXPECT_EQ(lf.ProgramName, cr.ProgramName);
  EXPECT_EQ(lf.AppParameters, cr.AppParameters);
  EXPECT_EQ(lf.LogFile, cr.LogFile);
  EXPECT_EQ(lf.IgnoreFiles, cr.IgnoreFiles);
  EXPECT_EQ(lf.CheckUpdateProgramExitCode, cr.CheckUpdateProgramExitCode);
}

TEST(LauncherConfigurationKeys, FailedLoadKeepsWhatWasRead) {
  TLauncherConfiguration c;
  // Lines apply in order, and the bad value stops the load. Values read before it stay set, and
  // LogFile after it is never reached.
  EXPECT_THROW(c.LoadFromLines({"ProgramName=P", "BaseURL=u", "CheckUpdateProgramExitCode=2x", "LogFile=l"}),
               EConvertError);
  EXPECT_EQ(c.ProgramName, "P");
  EXPECT_EQ(c.BaseURL, "u");
  EXPECT_EQ(c.LogFile, "");
}

TEST(LauncherConfigurationKeys, DefaultFoldersComeFromTheSystemFolders) {
  // Outside Windows the stand-in folders lie below a root a test can move.
  SetSpecialFolderRootForTesting("/srv/root");
  // The folders are read while the moved root is in force.
  const std::string programFiles = GetSpecialFolder(CSIDL_PROGRAM_FILES_ID);
  const std::string commonAppData = GetSpecialFolder(CSIDL_COMMON_APPDATA_ID);
  TLauncherConfiguration c;
  c.LoadFromLines({"ProgramName=P"});
  // The root is reset before the ASSERT, so a failure there cannot leave it moved for later tests.
  SetSpecialFolderRootForTesting("");
  ASSERT_FALSE(programFiles.empty());
  EXPECT_EQ(c.DefaultLauncherInstallDir, programFiles + "\\P");
  EXPECT_EQ(c.DefaultAppInstallDir, commonAppData + "\\P");
}

TEST(ListRule, Examples) {
  // Whitespace and commas both separate, and spaces around a comma add nothing. Empty items
  // between or beside commas are kept, unlike in the argument rule, but whitespace alone gives
  // none. Quotes group, a doubled quote inside them yields one quote, and an unclosed quote takes
  // the rest. Text right after a closing quote starts a new item.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"", {}},
      {"app/auth/,app/bd/", {"app/auth/", "app/bd/"}},
      {"a b,c", {"a", "b", "c"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"\"x y\",z", {"x y", "z"}},
      {"app/auth/, log/ , *.log", {"app/auth/", "log/", "*.log"}},
      {"\"say \"\"hi\"\"\" next", {"say \"hi\"", "next"}},
      {"\"a,b\"", {"a,b"}},
      {"\"open", {"open"}},
      {"  \t", {}},
      {",a", {"", "a"}},
      {"\"x\"y", {"x", "y"}},
      {"treinamento https://h/kiv-servico http://h/a,b", {"treinamento", "https://h/kiv-servico", "http://h/a", "b"}},
  };
  for (const auto& [value, items] : cases) EXPECT_EQ(SplitDelimitedList(value), items) << value;
}

}  // namespace
}  // namespace kiv
