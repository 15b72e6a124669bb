#pragma once
// TUninstaller: removes what an installation left. It asks first, ends a
// running client the way the unique-instance check does, and asks whether the
// user's data (the files IgnoreFiles protects from updates) stays.
//
// Order matters for a second attempt: the shortcuts, the icon file and the
// client's files go first; the installation record and the "Apps & features"
// entry only after them, so an attempt that stops on a held file leaves the
// record that lets the next attempt find the rest. The launcher's own file goes
// last, after this process has ended (DeleteAfterExit).

#include <cstdint>
#include <string>
#include <vector>

#include "core/launcherconfiguration.h"

namespace kiv {

// Exit status of an uninstallation: removed or nothing to remove, the user
// said no (or kept the client running), a step failed.
enum TUninstallResult : std::int32_t { urRemoved = 0, urCancelled = 1, urFailed = 2 };

class TUninstaller {
 public:
  // The configuration is borrowed. `quiet`: no question and no window; the
  // running client is ended and the user's data kept; messages go to the
  // standard error.
  TUninstaller(const TLauncherConfiguration& configuration, bool quiet);

  TUninstallResult Run();

  // Which installation goes: Machine or User; Ask (the default): found by
  // UninstallScope (install/installscope.h). Removing the current user's
  // never touches the machine's record, entry or shortcuts.
  TInstallScope Scope = TInstallScope::Ask;
  // The switch the copy that removes the launcher file is started with.
  std::string FinishSwitch = "/kiv-finish-removal";
  // How long an ended client is waited for, and held files are retried.
  unsigned WaitMs = 10000;
  // What the last Run told the user (the last message), for tests and logs.
  std::string LastMessage;

 private:
  void Tell(const std::string& text, bool error);
  bool Ask(const std::string& text);
  bool HasUserData(const std::string& appDir) const;
  void RemoveClientFiles(const std::string& appDir, bool keepUserData);

  const TLauncherConfiguration& configuration_;
  bool quiet_;
};

// Writes the "Apps & features" entry of a finished installation. For all
// users: in the machine's hive when this process has administrator rights, in
// the user's otherwise. For the current user: in the user's hive. `iconFile`
// empty: the launcher's own icon. Raises ERegistryException.
void RegisterUninstallEntry(const TLauncherConfiguration& configuration, const std::string& launcherInstallDir,
                            const std::string& appInstallDir, const std::string& iconFile,
                            TInstallScope scope = TInstallScope::Machine);

// The launcher version shown in the entry and written to the logs.
inline constexpr const char* kLauncherVersion = "1.0";

// Whether `folder` may be emptied and removed: an absolute folder below a
// drive or share (never a root), without "." or ".." segments, none of the
// system's folders (platform/systemfolders.h): not Program Files (either), the
// common application data, Start menu or desktop itself; not the Windows
// folder nor anything below it; not the profiles folder, nor any user's
// profile root; nor the current user's own (local application data, programs
// folder, Start menu, desktop).
bool IsRemovableInstallFolder(const std::string& folder);

}  // namespace kiv
