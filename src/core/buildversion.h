#pragma once
// The launcher's build version: three numbers MAJOR.MINOR.PATCH, compared
// numerically (1.10.0 is newer than 1.9.3). It tells one build of the
// launcher's executable from another, for the self-update and for whoever
// reads the version resource or "Apps & features"; kLauncherVersion
// ("1.0", install/uninstaller.h) keeps its own role in VERSAOINFO.
//
// A build is set when the executable is built (the CMake cache variable
// KIV_LAUNCHER_BUILD) and carried in its version resource (VS_FIXEDFILEINFO:
// FILEVERSION MAJOR,MINOR,PATCH,0), where each number has 16 bits.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/stream.h"

namespace kiv {

struct TBuildVersion {
  std::uint32_t Major = 0;
  std::uint32_t Minor = 0;
  std::uint32_t Patch = 0;
  auto operator<=>(const TBuildVersion&) const = default;
};

// "MAJOR.MINOR.PATCH": three decimal numbers of 1 to 5 digits, each at most
// 65535 (what a version resource holds); nothing for anything else.
std::optional<TBuildVersion> ParseBuildVersion(const std::string& text);
std::string BuildVersionText(const TBuildVersion& version);

// The build this executable was compiled as (KIV_LAUNCHER_BUILD).
TBuildVersion CompiledLauncherBuild();

// Where the fixed part of an executable's version resource lies, and the
// build it names.
struct TVersionResource {
  std::int64_t FixedInfoOffset = 0;  // file position of VS_FIXEDFILEINFO (its signature)
  TBuildVersion FileVersion;         // dwFileVersionMS/LS, the fourth number left out
};

// The first version resource of the PE image in `file` (an executable, or a
// package with its archive appended); nothing when the file is no PE image
// or carries none. Only the stream's read errors raise.
std::optional<TVersionResource> ReadVersionResource(TStream& file);

// The build of the running executable: its version resource, so that a copy
// whose resource says another build is that build; the compiled build where
// the executable has none (the native build).
TBuildVersion RunningLauncherBuild();

}  // namespace kiv
