#include "core/buildversion.h"

#include "core/peimage.h"
#include "platform/filestream.h"
#include "platform/modulefile.h"

#ifndef KIV_LAUNCHER_BUILD
#error "KIV_LAUNCHER_BUILD must be defined by the build (CMake cache variable)"
#endif

namespace kiv {
namespace {

constexpr std::uint32_t kVersionType = 16;  // RT_VERSION
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
// Resource trees are three levels deep (type, name, language); a directory
// holding more entries than this is no directory of a real executable.
constexpr std::uint32_t kMaxEntries = 4096;

// The entry of `directory` (a file position) with id `id`, or its first entry
// when `id` is 0; the entry's OffsetToData.
std::optional<std::uint32_t> FindEntry(TStream& file, std::int64_t directory, std::uint32_t id) {
  unsigned char header[16];
  if (!ReadAt(file, directory, header, sizeof header)) return std::nullopt;
  const std::uint32_t named = Le16(header + 12);
  const std::uint32_t total = named + Le16(header + 14);
  if (total > kMaxEntries) return std::nullopt;
  for (std::uint32_t i = 0; i < total; ++i) {
    unsigned char entry[8];
    if (!ReadAt(file, directory + 16 + std::int64_t{i} * 8, entry, sizeof entry)) return std::nullopt;
    const std::uint32_t name = Le32(entry);
    // Named entries come first and never match a numeric id.
    if (id == 0 || (i >= named && (name & 0x80000000u) == 0 && name == id)) return Le32(entry + 4);
  }
  return std::nullopt;
}

}  // namespace

std::optional<TBuildVersion> ParseBuildVersion(const std::string& text) {
  TBuildVersion version;
  std::uint32_t* parts[] = {&version.Major, &version.Minor, &version.Patch};
  std::size_t at = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0) {
      if (at >= text.size() || text[at] != '.') return std::nullopt;
      ++at;
    }
    std::size_t digits = 0;
    std::uint32_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 6) {
      value = value * 10 + static_cast<std::uint32_t>(text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || digits > 5 || value > 0xFFFF) return std::nullopt;
    *parts[i] = value;
  }
  if (at != text.size()) return std::nullopt;
  return version;
}

std::string BuildVersionText(const TBuildVersion& version) {
  return std::to_string(version.Major) + "." + std::to_string(version.Minor) + "." + std::to_string(version.Patch);
}

TBuildVersion CompiledLauncherBuild() {
  static const TBuildVersion compiled = ParseBuildVersion(KIV_LAUNCHER_BUILD).value_or(TBuildVersion{});
  return compiled;
}

std::optional<TVersionResource> ReadVersionResource(TStream& file) {
  const std::optional<TDataDirectory> resources = ReadDataDirectory(file, kResourceDirectory);
  if (!resources || resources->Size == 0) return std::nullopt;
  const std::optional<std::int64_t> root = FileOffsetOfAddress(file, resources->Address, resources->Size);
  if (!root) return std::nullopt;
  // Offsets inside the tree are relative to its root; the high bit marks a subdirectory.
  std::optional<std::uint32_t> at = FindEntry(file, *root, kVersionType);
  for (int level = 0; level < 2 && at; ++level) {
    if ((*at & 0x80000000u) == 0) return std::nullopt;
    at = FindEntry(file, *root + (*at & 0x7FFFFFFFu), 0);
  }
  if (!at || (*at & 0x80000000u) != 0) return std::nullopt;
  unsigned char dataEntry[8];
  if (!ReadAt(file, *root + *at, dataEntry, sizeof dataEntry)) return std::nullopt;
  const std::uint32_t size = Le32(dataEntry + 4);
  const std::optional<std::int64_t> data = FileOffsetOfAddress(file, Le32(dataEntry), size);
  // VS_VERSIONINFO: three 16-bit fields, the key "VS_VERSION_INFO" in UTF-16
  // with its terminator, padded to 32 bits: the fixed part follows at 40.
  constexpr std::uint32_t kFixedAt = 40;
  unsigned char fixed[20];
  if (!data || size < kFixedAt + sizeof fixed || !ReadAt(file, *data + kFixedAt, fixed, sizeof fixed) ||
      Le32(fixed) != kFixedInfoSignature)
    return std::nullopt;
  TVersionResource resource;
  resource.FixedInfoOffset = *data + kFixedAt;
  const std::uint32_t high = Le32(fixed + 8);
  const std::uint32_t low = Le32(fixed + 12);
  resource.FileVersion = TBuildVersion{high >> 16, high & 0xFFFF, low >> 16};
  return resource;
}

TBuildVersion RunningLauncherBuild() {
  static const TBuildVersion running = [] {
    try {
      TFileStream self(ModuleFileName(), TFileStream::fmOpenRead);
      if (const std::optional<TVersionResource> resource = ReadVersionResource(self)) return resource->FileVersion;
    } catch (const Exception&) {
    }
    return CompiledLauncherBuild();
  }();
  return running;
}

}  // namespace kiv
