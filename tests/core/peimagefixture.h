#pragma once
// A PE image small enough to build in a test, carrying a version resource
// laid out as a resource compiler lays it out: for the readers of the build
// version (core/buildversion.h) and of launcher packages, on every system.

#include <cstdint>
#include <string>

#include "core/buildversion.h"
#include "core/zipfixture.h"

namespace kiv::fixture {

// A PE32+ image with one section holding a resource tree with a version
// resource (type 16, name 1, language 0x416), as a resource compiler lays it
// out; `typeId` lets a test put another type in its place.
inline std::string ImageWithVersion(std::uint32_t typeId, std::uint32_t fileVersionMS, std::uint32_t fileVersionLS,
                                    std::size_t* fixedAt) {
  constexpr std::uint32_t kSectionRVA = 0x3000;
  constexpr std::uint32_t kRawAt = 0x400;
  std::string file = "MZ";
  file.resize(0x3C, '\0');
  Put32(file, 0x80);
  file.resize(0x80, '\0');
  file += std::string("PE\0\0", 4);
  Put16(file, 0x8664);
  Put16(file, 1);  // one section
  file += std::string(12, '\0');
  Put16(file, 240);
  Put16(file, 0x22);
  const std::size_t optional = file.size();
  Put16(file, 0x20B);
  file.resize(optional + 108, '\0');
  Put32(file, 16);
  // Resource directory entry (index 2), filled below.
  const std::size_t resourceEntry = file.size() + 2 * 8;
  file.resize(optional + 240, '\0');
  // The section header.
  std::string section(".rsrc\0\0\0", 8);
  Put32(section, 0x1000);       // virtual size
  Put32(section, kSectionRVA);  // virtual address
  Put32(section, 0x400);        // raw size
  Put32(section, kRawAt);       // raw position
  section.resize(40, '\0');
  file += section;
  file.resize(kRawAt, '\0');
  // The tree: root (type) → name → language → data entry → data.
  std::string tree;
  auto directory = [&tree](std::uint32_t id, std::uint32_t target) {
    tree += std::string(12, '\0');
    Put16(tree, 0);
    Put16(tree, 1);
    Put32(tree, id);
    Put32(tree, target);
  };
  directory(typeId, 0x80000000u | 24);
  directory(1, 0x80000000u | 48);
  directory(0x416, 72);
  Put32(tree, kSectionRVA + 88);  // data RVA
  Put32(tree, 92);                // data size
  Put32(tree, 0);
  Put32(tree, 0);
  // VS_VERSIONINFO header, key and padding, then VS_FIXEDFILEINFO.
  Put16(tree, 92);
  Put16(tree, 52);
  Put16(tree, 0);
  for (const char c : std::string("VS_VERSION_INFO")) Put16(tree, static_cast<std::uint16_t>(c));
  Put16(tree, 0);
  Put16(tree, 0);  // padding to 32 bits
  *fixedAt = kRawAt + tree.size();
  Put32(tree, 0xFEEF04BD);
  Put32(tree, 0x00010000);
  Put32(tree, fileVersionMS);
  Put32(tree, fileVersionLS);
  tree.resize(88 + 92, '\0');
  file += tree;
  file.resize(kRawAt + 0x400, '\0');
  std::string entry;
  Put32(entry, kSectionRVA);
  Put32(entry, static_cast<std::uint32_t>(tree.size()));
  file.replace(resourceEntry, 8, entry);
  return file;
}

// The image of a launcher of `build` (FILEVERSION build,0).
inline std::string ImageOfBuild(const TBuildVersion& build) {
  std::size_t fixedAt = 0;
  return ImageWithVersion(16, (build.Major << 16) | build.Minor, build.Patch << 16, &fixedAt);
}

}  // namespace kiv::fixture
