/*
 * Checks ParseSetupOptions, which turns one whole installer command line into a TSetupOptions with
 * mode, quiet flag, folder, proxy, desktop and log choices, install scope, finish-removal values
 * and an Error text left empty when the line is accepted. The tables show switches matched without
 * regard to case, /D= taking everything after it, and quotes stripped from values and from whole
 * switches. They also show /? and /version overriding /S, and exact Portuguese error texts that
 * never repeat a password.
 */
#include "install/setupoptions.h"

#include <gtest/gtest.h>

#include "core/resources.h"

namespace kiv {
namespace {

TEST(SetupOptions, ModesAndValues) {
  // One row per command line, with empty strings and false for anything the line does not set.
  struct TCase {
    const char* line;
    TSetupMode mode;
    bool quiet;
    const char* dir;
    const char* host;
    const char* port;
    const char* user;
    const char* password;
    bool noDesktop;
    const char* log;
  };
  // Rows to note: /S and /s both give Silent, and trailing blanks after /D= are dropped. With
  // /D=C:\x /NODESKTOP the switch becomes part of the folder, so NoDesktop stays false. A quoted
  // "/D=..." is unquoted whole. Help and Version leave Quiet false even after /S, while /UNINSTALL
  // /S keeps it true.
  const TCase cases[] = {
      {"", TSetupMode::Wizard, false, "", "", "", "", "", false, ""},
      {"/S", TSetupMode::Silent, true, "", "", "", "", "", false, ""},
      {"/s /nodesktop /log=C:\\t\\i.log", TSetupMode::Silent, true, "", "", "", "", "", true, "C:\\t\\i.log"},
      // /D= takes the rest of the line, blanks and all.
      {"/S /PROXY=proxy.corp:3128 /PROXYUSER=maria /PROXYPASS=\"s e\" /D=C:\\Program Files\\KIV Ação  ",
       TSetupMode::Silent, true, "C:\\Program Files\\KIV Ação", "proxy.corp", "3128", "maria", "s e", false, ""},
      {"/S /D=\"C:\\KIV\"", TSetupMode::Silent, true, "C:\\KIV", "", "", "", "", false, ""},
      {"/S /LOG=\"C:\\a b\\i.log\" /D=C:\\x /NODESKTOP", TSetupMode::Silent, true, "C:\\x /NODESKTOP", "", "", "", "",
       false, "C:\\a b\\i.log"},
      {"/S \"/D=C:\\KIV E2E\\Launcher\"", TSetupMode::Silent, true, "C:\\KIV E2E\\Launcher", "", "", "", "", false, ""},
      {"/?", TSetupMode::Help, false, "", "", "", "", "", false, ""},
      {"/S /?", TSetupMode::Help, false, "", "", "", "", "", false, ""},
      {"/version", TSetupMode::Version, false, "", "", "", "", "", false, ""},
      {"/S /VERSION", TSetupMode::Version, false, "", "", "", "", "", false, ""},
      {"/uninstall", TSetupMode::Uninstall, false, "", "", "", "", "", false, ""},
      {"/UNINSTALL /S", TSetupMode::Uninstall, true, "", "", "", "", "", false, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.line);
    const TSetupOptions o = ParseSetupOptions(c.line);
    EXPECT_EQ(o.Mode, c.mode);
    EXPECT_EQ(o.Quiet, c.quiet);
    EXPECT_EQ(o.InstallDir, c.dir);
    EXPECT_EQ(o.Proxy.Host, c.host);
    EXPECT_EQ(o.Proxy.Port, c.port);
    EXPECT_EQ(o.Proxy.User, c.user);
    EXPECT_EQ(o.Proxy.Password, c.password);
    EXPECT_EQ(o.NoDesktop, c.noDesktop);
    EXPECT_EQ(o.LogFile, c.log);
    // Every row here is a valid line, so none may set an error.
    EXPECT_EQ(o.Error, "");
  }
}

// Scope stays Ask unless /CURRENTUSER or /ALLUSERS appears, in silent installs and uninstalls
// alike.
TEST(SetupOptions, InstallScopeForTheSilentInstallationAndTheUninstallation) {
  const struct {
    const char* line;
    TSetupMode mode;
    TInstallScope scope;
  } cases[] = {
      {"/S", TSetupMode::Silent, TInstallScope::Ask},
      {"/S /CURRENTUSER", TSetupMode::Silent, TInstallScope::User},
      {"/s /currentuser /allusers /allusers", TSetupMode::Silent, TInstallScope::Machine},
      {"/S /AllUsers /D=C:\\KIV", TSetupMode::Silent, TInstallScope::Machine},
      // After /D= it is part of the folder.
      {"/S /D=C:\\KIV /CURRENTUSER", TSetupMode::Silent, TInstallScope::Ask},
      {"/uninstall /CurrentUser", TSetupMode::Uninstall, TInstallScope::User},
      {"/uninstall /S /ALLUSERS", TSetupMode::Uninstall, TInstallScope::Machine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const TSetupOptions o = ParseSetupOptions(c.line);
    EXPECT_EQ(o.Mode, c.mode);
    EXPECT_EQ(o.Scope, c.scope);
  }
  // The repeated-switch row still ends with Scope Machine while Error holds the conflict message,
  // so a caller must look at Error and not at Scope alone.
  EXPECT_EQ(ParseSetupOptions("/s /currentuser /allusers /allusers").Error, ssetupscopeconflict);
  EXPECT_EQ(ParseSetupOptions("/S /AllUsers /D=C:\\KIV").Error, "");
  EXPECT_EQ(ParseSetupOptions("/uninstall /CurrentUser").Error, "");
}

// Each row gives the whole expected message. A proxy needs host:port with a host, and port 99999
// is refused. The unknown /SENHA=segredo is named only as /SENHA. /uninstall takes no /D=, and
// install-only switches without /S are refused.
TEST(SetupOptions, MistakesAreReportedWithoutThePassword) {
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"/S /PROXY=proxy.corp", "Proxy inválido (use /PROXY=servidor:porta): proxy.corp"},
      {"/S /PROXY=proxy.corp:99999", "Proxy inválido (use /PROXY=servidor:porta): proxy.corp:99999"},
      {"/S /PROXY=:80", "Proxy inválido (use /PROXY=servidor:porta): :80"},
      {"/S /PROXYUSER=u /PROXYPASS=segredo", "/PROXYUSER e /PROXYPASS exigem /PROXY"},
      {"/S /SENHA=segredo", "Opção desconhecida: /SENHA"},
      {"/uninstall /D=C:\\x", "/uninstall aceita apenas /S, /ALLUSERS e /CURRENTUSER"},
      {"/NODESKTOP", "Estas opções exigem /S"},
      {"/CURRENTUSER", "Estas opções exigem /S"},
      {"/S /ALLUSERS /CURRENTUSER", "/ALLUSERS e /CURRENTUSER não podem ser usadas juntas"},
      {"/uninstall /currentuser /S /allusers", "/ALLUSERS e /CURRENTUSER não podem ser usadas juntas"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const TSetupOptions o = ParseSetupOptions(c.line);
    EXPECT_EQ(o.Error, c.error);
    // The value segredo must appear in no message, whichever switch carried it.
    EXPECT_EQ(o.Error.find("segredo"), std::string::npos);
  }
}

// This mode takes three positional values after the switch: a process id, a file and a folder,
// each quoted when it holds blanks.
TEST(SetupOptions, FinishRemovalIsTakenWhole) {
  TSetupOptions o = ParseSetupOptions("/kiv-finish-removal 1234 \"C:\\KIV E2E\\kiv-launcher.exe\" \"C:\\KIV E2E\"");
  EXPECT_EQ(o.Mode, TSetupMode::FinishRemoval);
  EXPECT_EQ(o.ProcessId, 1234u);
  EXPECT_EQ(o.RemoveFile, "C:\\KIV E2E\\kiv-launcher.exe");
  EXPECT_EQ(o.RemoveFolder, "C:\\KIV E2E");
  EXPECT_EQ(o.Error, "");
  // A lone - as the folder leaves RemoveFolder empty.
  EXPECT_EQ(ParseSetupOptions("/kiv-finish-removal 12 C:\\a.exe -").RemoveFolder, "");
  // A process id that is not a number, or a missing file and folder, sets an Error.
  EXPECT_NE(ParseSetupOptions("/kiv-finish-removal x C:\\a.exe -").Error, "");
  EXPECT_NE(ParseSetupOptions("/kiv-finish-removal 12").Error, "");
}

}  // namespace
}  // namespace kiv
