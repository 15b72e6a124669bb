/*
 * Checks a launcher package and copies it into a release folder, filling a TLauncherRelease along
 * the way. Length and build come from the package file itself. The configuration is then loaded
 * from the package. Only after that is the file copied to a temporary name, moved into place,
 * hashed, and its size compared with the length read at the start. Each refusal of the package
 * goes through Refuse, which pairs the reason with the package path.
 */
#include "launcherpublisher.h"

#include "core/buildversion.h"
#include "core/launcherconfiguration.h"
#include "platform/fileops.h"
#include "platform/filestream.h"
#include "platform/filewalk.h"
#include "publisher.h"
#include "tooltexts.h"

namespace kiv {
namespace {

// The last component after either separator: "C:\out/kiv.exe" gives "kiv.exe". A path with no
// separator is returned whole.
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

[[noreturn]] void Refuse(const std::string& package, const TMessage& reason) {
  throw EPublishError(ToolMessage(&TToolTexts::tkivpublishpackagerefused, {package, reason}));
}

}  // namespace

TLauncherRelease PublishLauncherPackage(const std::string& package, const std::string& releaseDir) {
  TLauncherRelease release;
  {
    // The size and the version resource come from one open stream, which is closed at the end of
    // this block before the configuration loader reads the file.
    TFileStream file(package, TFileStream::fmOpenRead);
    release.Length = file.Size();
    if (release.Length > kMaxLauncherPackageBytes)
      Refuse(package, ToolMessage(&TToolTexts::tkivpublishpackagetoolarge));
    const std::optional<TVersionResource> resource = ReadVersionResource(file);
    if (!resource) Refuse(package, ToolMessage(&TToolTexts::tkivpublishpackagenoversion));
    release.Build = resource->FileVersion;
  }
  TLauncherConfiguration configuration;
  try {
    configuration.LoadFromFile(package);
  } catch (const Exception& error) {
    // Refuse never returns, so a configuration that failed to load is never used below.
    Refuse(package, ToolMessage(&TToolTexts::tkivpublishpackageconfig, {ErrorSaid(error)}));
  }
  if (configuration.UpdatePublicKey.empty()) Refuse(package, ToolMessage(&TToolTexts::tkivpublishpackagenokey));
  // The published path joins with '/' whatever separator `package` uses.
  release.Path = std::string(kLauncherFolderName) + "/" + BaseName(package);
  const std::string target = JoinPath(releaseDir, release.Path);
  if (!ForceDirectories(JoinPath(releaseDir, kLauncherFolderName)))
    throw EPublishError(
        ToolMessage(&TToolTexts::tkivpublishcannotcreatefolder, {JoinPath(releaseDir, kLauncherFolderName)}));
  // Through a temporary name: a launcher never downloads half a package
  // under the published name.
  const std::string temporary = target + ".kivtmp";
  if (!TryCopyFile(package, temporary))
    throw EPublishError(ToolMessage(&TToolTexts::tkivpublishcannotcopypackage, {target}));
  MoveFileReplacing(temporary, target);
  // The hash is taken from the copy in place, so it describes exactly the published bytes.
  release.SHA256 = FileSHA256(target);
  if (static_cast<std::int64_t>(FileSizeOf(target)) != release.Length)
    throw EPublishError(ToolMessage(&TToolTexts::tkivpublishcopysize, {target}));
  return release;
}

}  // namespace kiv
