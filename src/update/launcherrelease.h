#pragma once
// A launcher published with a client release, for installed launchers to
// take as their new executable (the self-update). The publication holds the
// package itself (kLauncherFolderName/<name>) and SHA1SUMS.launcher, one "\n"
// ended line:
//
//   <build> <SHA-256> <length in bytes> <path>
//
// the build MAJOR.MINOR.PATCH (core/buildversion.h) its version resource
// says, the SHA-256 in lower-case hexadecimal, the length of 1 to 18 decimal
// digits and the path in the release, as SHA1SUMS writes paths. It is signed
// in SHA1SUMS.launcher.minisig with the list's release number, and only
// taken under that signature: a launcher without the publisher's key never
// replaces itself.
//
// So that a start where nothing newer is published costs nothing more, the
// list's own signature names the build in its trusted comment
// ("launcher:<build>"): the launcher fetches SHA1SUMS.launcher only when that
// build is newer than its own.

#include <cstdint>
#include <optional>
#include <string>

#include "core/buildversion.h"

namespace kiv {

inline constexpr char kLauncherReleaseName[] = "SHA1SUMS.launcher";
inline constexpr char kLauncherReleaseSignatureName[] = "SHA1SUMS.launcher.minisig";
// The folder of the release that holds the package; never listed in SHA1SUMS.
inline constexpr char kLauncherFolderName[] = "kivlauncher";
// The word of the list signature's trusted comment naming the published build.
inline constexpr char kLauncherBuildCommentKey[] = "launcher:";
// A launcher package is a few megabytes; anything much larger is no package.
inline constexpr std::int64_t kMaxLauncherPackageBytes = std::int64_t{256} << 20;

struct TLauncherRelease {
  TBuildVersion Build;
  std::string SHA256;  // 64 lower-case hexadecimal digits
  std::int64_t Length = 0;
  std::string Path;
};

// The file's text, its one line ended by "\n".
std::string FormatLauncherRelease(const TLauncherRelease& release);
// Reads the file's text; nothing unless it is exactly one line of the
// format (a path the list could not hold included). Never raises.
std::optional<TLauncherRelease> ReadLauncherReleaseText(const std::string& text);

// The build the trusted comment of the list's signature names; nothing when
// it names none or not in the format.
std::optional<TBuildVersion> LauncherBuildOfTrustedComment(const std::string& comment);

// The SHA-256 of the file at `path` in lower-case hexadecimal. Raises the
// file system's error.
std::string FileSHA256(const std::string& path);

}  // namespace kiv
