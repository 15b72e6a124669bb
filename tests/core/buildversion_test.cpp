/*
 * Tests the parsing, numeric ordering and text form of three-number build versions. It also tests
 * reading the file version from an executable's version resource, using byte images that
 * ImageWithVersion builds with a chosen resource type and version words.
 */
#include "core/buildversion.h"

#include <gtest/gtest.h>

#include "core/peimagefixture.h"

namespace kiv {
namespace {

using fixture::ImageWithVersion;

TEST(BuildVersion, ReadsOnlyThreeNumbersAResourceCanHold) {
  struct TCase {
    const char* text;
    bool valid;
    TBuildVersion version;
  };
  // Each field must fit in 16 bits, so 65535 passes and 65536 fails. A short leading zero ("01")
  // is accepted while "000001" is refused. Trailing spaces, empty fields, signs and letters all
  // fail.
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
  // Compared as text, "1.9.3" would sort after "1.10.0"; compared as numbers, the middle 9 is
  // below 10.
  EXPECT_LT(*ParseBuildVersion("1.9.3"), *ParseBuildVersion("1.10.0"));
  EXPECT_LT(*ParseBuildVersion("1.2.9"), *ParseBuildVersion("1.2.10"));
  EXPECT_LT(*ParseBuildVersion("0.99.99"), *ParseBuildVersion("1.0.0"));
  EXPECT_EQ(BuildVersionText(*ParseBuildVersion("01.002.3")), "1.2.3");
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
  // Overwriting the byte at the reported fixed-part offset breaks its signature while the rest of
  // the image stays well formed.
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
