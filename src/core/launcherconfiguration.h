#pragma once
// Everything the launcher knows about the client it serves, filled once at
// start from launcher.conf and the pictures in the archive appended to the
// launcher's executable, and only read afterwards.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/picture.h"
#include "platform/converterror.h"
#include "platform/exception.h"

namespace kiv {

// A value that does not convert raises EConvertError (platform/converterror.h):
// "\"%s\" is not a valid boolean." or "\"%s\" is an invalid integer".
// launcher.conf is missing, or a default folder cannot be determined.
KIV_DECLARE_EXCEPTION(EConfigurationError, Exception);

// Whom an installation is for. Machine: every user of the computer (Program
// Files, the machine's registry, the common Start menu and desktop, the client
// folder opened to all users). User: only the user who installs (the user's
// own programs folder, HKEY_CURRENT_USER, the user's Start menu and desktop;
// never asks for administrator rights). Ask: the wizard lets the user choose
// (the silent installation: /ALLUSERS or /CURRENTUSER).
enum class TInstallScope { Machine, User, Ask };

class TLauncherConfiguration {
 public:
  TLauncherConfiguration();
  ~TLauncherConfiguration();
  TLauncherConfiguration(const TLauncherConfiguration&) = delete;
  TLauncherConfiguration& operator=(const TLauncherConfiguration&) = delete;

  // Reads launcher.conf and the three pictures from the archive appended to
  // the running executable (ModuleFileName()). Raises on any failure; the
  // fields read before the failure stay set.
  void LoadFromEmbedded();
  // The same, from the archive at the end of `fileName` (the package tool
  // checks a package with it).
  void LoadFromFile(const std::string& fileName);
  // Only the key part: fills the text, Boolean, integer and list fields from
  // the lines of launcher.conf. Raises EConvertError or EConfigurationError
  // (also for an UpdatePublicKey that is not a minisign public key).
  void LoadFromLines(const std::vector<std::string>& lines);

  std::string ProgramName;
  std::string Publisher;
  std::string BaseURL;
  std::string DefaultLauncherInstallDir;
  std::string DefaultAppInstallDir;
  std::string LauncherExecutablePath;
  std::string AppExecutablePath;
  std::string AppParameters;
  bool OnlyAdmin = false;
  // launcher.conf's InstallScope: "machine" (the default), "user" or "ask",
  // in any letter case. OnlyAdmin=true goes with "machine" only.
  TInstallScope InstallScope = TInstallScope::Machine;
  bool UniqueInstance = false;
  bool HasCheckUpdateProgramExitCode = false;
  std::int32_t CheckUpdateProgramExitCode = 0;
  std::string LogFile;
  std::vector<std::string> ExecutableFiles;
  std::vector<std::string> IgnoreFiles;
  // The minisign public key (its base64 line) that must have signed the
  // server's file list; empty: the list is taken unsigned.
  std::string UpdatePublicKey;
  // The next release fetched while the client runs (update/backgroundupdate.h):
  // minutes between checks (0: never), and the rate it may take, in KB/s
  // (0: no limit). The default rate lets a 200 MB release arrive within a
  // quarter of an hour while taking a fifth of a 10 Mbit/s branch link.
  static constexpr std::int32_t kDefaultBackgroundCheckMinutes = 60;
  static constexpr std::int32_t kDefaultMaxBackgroundRate = 256;
  std::int32_t BackgroundCheckMinutes = kDefaultBackgroundCheckMinutes;
  std::int32_t MaxBackgroundRate = kDefaultMaxBackgroundRate;
  std::unique_ptr<TPicture> IconPicture;  // nullptr: no picture
  std::unique_ptr<TPicture> SplashPicture;
  std::unique_ptr<TPicture> WelcomePicture;
};

// The value of key `name` in launcher.conf lines: the first line whose text
// before its first "=" equals `name` ignoring ASCII letter case; nothing is
// trimmed. Empty when no line defines the key.
std::string ReadConfigValue(const std::vector<std::string>& lines, const std::string& name);

// The list rule: items separated by commas and characters with a code of 32 or
// less; double quotes group (two in a row inside stand for one). Used for
// IgnoreFiles, ExecutableFiles and the client's arguments (AppParameters).
std::vector<std::string> SplitDelimitedList(const std::string& value);

// "true"/"false" in any letter case, or a number (0 false, other true).
// Raises EConvertError "\"<value>\" is not a valid boolean.".
bool StrToBool(const std::string& value);
// Signed 32-bit decimal integer. Raises EConvertError "\"<value>\" is an invalid integer".
std::int32_t StrToInt(const std::string& value);

}  // namespace kiv
