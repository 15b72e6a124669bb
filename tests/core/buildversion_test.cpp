#include "core/buildversion.h"

#include <gtest/gtest.h>

#include "core/zipfixture.h"

namespace kiv {
namespace {

using fixture::Put16;
using fixture::Put32;

TEST(BuildVersion, ReadsOnlyThreeNumbersAResourceCanHold) {
  struct TCase {
    const char* text;
    bool valid;
    TBuildVersion version;
  };
  const TCase cases[] = {
      {"1.2.3", true, {1, 2, 3}},
      {"0.0.0", true, {0, 0, 0}},
      {"65535.0.65535", true, {65535, 0, 65535}},
      {"01.2.3", true, {1, 2, 3}},
      {"65536.0.0", false, {}},
      {"1.2", false, {}},
      {"1.2.3.4", false, {}},
      {"1.2.3 ", false, {}},
      {"1..3", false, {}},
      {"-1.2.3", false, {}},
      {"1.2.x", false, {}},
      {"000001.2.3", false, {}},
      {"", false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<TBuildVersion> parsed = ParseBuildVersion(c.text);
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (c.valid) {
      EXPECT_EQ(*parsed, c.version);
    }
  }
}

TEST(BuildVersion, ComparesNumbersNotText) {
  EXPECT_LT(*ParseBuildVersion("1.9.3"), *ParseBuildVersion("1.10.0"));
  EXPECT_LT(*ParseBuildVersion("1.2.9"), *ParseBuildVersion("1.2.10"));
  EXPECT_LT(*ParseBuildVersion("0.99.99"), *ParseBuildVersion("1.0.0"));
  EXPECT_EQ(BuildVersionText(*ParseBuildVersion("01.002.3")), "1.2.3");
}

// A PE32+ image with one section holding a resource tree with a version
// resource (type 16, name 1, language 0x416), as a resource compiler lays it
// out; `typeId` lets a test put another type in its place.
std::string ImageWithVersion(std::uint32_t typeId, std::uint32_t fileVersionMS, std::uint32_t fileVersionLS,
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

TEST(BuildVersion, VersionResourceOfAnImageWithAnArchiveAppended) {
  std::size_t fixedAt = 0;
  // FILEVERSION 2,10,7,9: the fourth number is not part of the build.
  TMemoryStream image(ImageWithVersion(16, (2u << 16) | 10u, (7u << 16) | 9u, &fixedAt) + "PK\x05\x06 appended");
  const std::optional<TVersionResource> resource = ReadVersionResource(image);
  ASSERT_TRUE(resource.has_value());
  EXPECT_EQ(resource->FileVersion, (TBuildVersion{2, 10, 7}));
  EXPECT_EQ(resource->FixedInfoOffset, static_cast<std::int64_t>(fixedAt));
}

TEST(BuildVersion, NoVersionWhereTheImageCarriesNone) {
  std::size_t fixedAt = 0;
  struct TCase {
    const char* label;
    std::string bytes;
  };
  std::string badSignature = ImageWithVersion(16, 1u << 16, 0, &fixedAt);
  badSignature[fixedAt] = 'X';
  const TCase cases[] = {
      {"another resource type only", ImageWithVersion(3, 1u << 16, 0, &fixedAt)},
      {"no fixed part signature", badSignature},
      {"not an executable", "#!/bin/sh\necho no\n"},
      {"cut off in the headers", ImageWithVersion(16, 1u << 16, 0, &fixedAt).substr(0, 0x100)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    TMemoryStream stream(c.bytes);
    EXPECT_FALSE(ReadVersionResource(stream).has_value());
  }
}

}  // namespace
}  // namespace kiv
