#pragma once
// TSilentInstall: the installation a software-distribution tool runs
// (/S and its options): the wizard's steps with no window. The launcher
// version is checked as the wizard checks it (an outdated launcher is logged
// and the installation goes on, as a user would by default), the proxy comes
// from /PROXY (none without it), the desktop shortcut is made unless
// /NODESKTOP, and the installation is for all users with /ALLUSERS, for the
// current user with /CURRENTUSER, as the package allows (ResolveInstallScope;
// a scope the package does not allow fails with status 2). Each step goes to the /LOG file; a failure's reason goes to
// the log and to the standard error, and what this attempt created is removed again, so no partial installation
// remains.
// Over a recorded installation (FindInstallationToUpgrade; /D naming its
// launcher folder or no /D) the installation is upgraded in place: its scope
// and folders, the launcher replaced, the client folder synchronised (user
// data, the ignored files, kept), its proxy settings kept unless /PROXY names
// another, the shortcuts and the "Apps & features" entry written again.

#include <cstdint>
#include <string>

#include "core/launcherconfiguration.h"
#include "install/setupoptions.h"

namespace kiv {

class TSilentInstall {
 public:
  // Both are borrowed.
  TSilentInstall(const TLauncherConfiguration& configuration, const TSetupOptions& options);

  // 0: installed. 1: the installation failed. 2: the options are wrong.
  std::int32_t Run();

  // How long a launcher already in the folder may hold out against its
  // replacement (TInstaller::LauncherWaitMs).
  unsigned LauncherWaitMs = 30000;

  // The reason of the last failure ("" after a success).
  const std::string& FailureReason() const noexcept { return failure_; }

 private:
  const TLauncherConfiguration& configuration_;
  const TSetupOptions& options_;
  std::string failure_;
};

}  // namespace kiv
