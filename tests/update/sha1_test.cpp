// SHA-1 through the system's library (libcrypto natively, CNG on Windows):
// the same FIPS 180-1 vectors on both.
#include "platform/sha1.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fspath.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

TEST(SHA1, StandardVectors) {
  const struct {
    std::string data;
    const char* digest;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases) EXPECT_EQ(SHA1ToHex(SHA1OfBuffer(c.data)), c.digest) << c.data.size();
}

TEST(SHA1, IncrementalEqualsWhole) {
  TSHA1Context context;
  context.Update("ab", 2);
  context.Update("", 0);
  context.Update("c", 1);
  EXPECT_EQ(SHA1ToHex(context.Final()), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(SHA1, FilesAndFilesThatCannotBeOpened) {
  namespace fs = std::filesystem;
  const testsupport::TTempFolder folder("sha1-ação");
  const fs::path& dir = folder.Path();
  const std::string big(3 * 1024 * 1024 + 17, 'a');  // spans several read blocks
  std::ofstream(dir / "big.bin", std::ios::binary) << big;
  bool opened = false;
  EXPECT_EQ(SHA1OfFile(PathUtf8(dir / "big.bin"), &opened), SHA1OfBuffer(big));
  EXPECT_TRUE(opened);
  EXPECT_EQ(SHA1ToHex(SHA1OfFile(PathUtf8(dir / "missing"), &opened)), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_FALSE(opened);
}

// One block kept across files of every size around the block's: what an
// earlier, longer file left in it never reaches a later file's digest.
TEST(SHA1, ABlockKeptFromFileToFileGivesEachItsOwnDigest) {
  namespace fs = std::filesystem;
  const testsupport::TTempFolder folder("sha1-block");
  std::vector<unsigned char> block(10);  // smaller than a read: grown on first use
  const std::size_t sizes[] = {2 * kSHA1FileBlock + 5, 0, kSHA1FileBlock + 1, 1, kSHA1FileBlock, kSHA1FileBlock - 1};
  for (const std::size_t size : sizes) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>('a' + (i * 7 + size) % 26);
    const fs::path file = folder.Path() / ("f" + std::to_string(size));
    std::ofstream(file, std::ios::binary) << content;
    bool opened = false;
    EXPECT_EQ(SHA1OfFile(PathUtf8(file), block, &opened), SHA1OfBuffer(content)) << size;
    EXPECT_TRUE(opened);
  }
  bool opened = true;
  EXPECT_EQ(SHA1OfFile(PathUtf8(folder.Path() / "missing"), block, &opened), SHA1OfBuffer(""));
  EXPECT_FALSE(opened);
}

}  // namespace
}  // namespace kiv
