#pragma once
// Publishing a launcher package with a client release, for installed
// launchers to update themselves (update/launcherrelease.h): the package
// (made by kivpack, then signed by the publisher's Authenticode tool) is
// checked the way a launcher would check it, copied into the release's
// kivlauncher/ folder, and described in SHA1SUMS.launcher.

#include <string>

#include "update/launcherrelease.h"

namespace kiv {

// Checks `package` and copies it into `releaseDir`/kivlauncher/ under its own
// file name; returns the line SHA1SUMS.launcher is to hold. Refused
// (EPublishError, tools/kivpublish/publisher.h): a file without a version
// resource (its build is read from there, never given by hand); one whose
// embedded configuration would not start (read with the launcher's own
// reader), or has no UpdatePublicKey (a launcher that took it would take
// every later list unsigned).
TLauncherRelease PublishLauncherPackage(const std::string& package, const std::string& releaseDir);

}  // namespace kiv
