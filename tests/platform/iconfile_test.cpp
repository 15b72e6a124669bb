/*
 * Tests EncodeIconFile, which turns an RGBA picture into the bytes of a one-image ICO file, and
 * WriteIconFile, which puts those bytes into a folder it creates as needed. The bytes are read
 * back field by field with little-endian helpers: a 6-byte header, a 16-byte directory entry, a
 * 40-byte bitmap header at 22, bottom-up BGRA pixels from 62, then a 1-bit mask. Pictures with a
 * side over 256 are scaled down keeping their proportions; empty input or an unusable target
 * raises EIconFileError.
 */
#include "platform/iconfile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fspath.h"
#include "platform/nativepath.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

// Little-endian reads; Get32 joins two halves, so bytes 40,0,0,0 give 40.
unsigned Get16(const std::vector<std::uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t Get32(const std::vector<std::uint8_t>& b, size_t at) { return Get16(b, at) | (Get16(b, at + 2) << 16); }

// Every pixel the same colour (10,20,30) with the given alpha, so a scaled copy must keep exactly
// these values.
std::vector<std::uint8_t> Solid(int width, int height, std::uint8_t alpha) {
  std::vector<std::uint8_t> rgba;
  for (int i = 0; i < width * height; ++i) rgba.insert(rgba.end(), {10, 20, 30, alpha});
  return rgba;
}

TEST(IconFileTest, OneBgraImageBottomUpWithAlphaAndMask) {
  // 2 x 2: top row red (opaque), half-transparent green; bottom row blue, fully transparent.
  const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 1, 2, 3, 0};
  const std::vector<std::uint8_t> ico = EncodeIconFile(rgba.data(), 2, 2);
  // 6 header + 16 entry + 40 bitmap header + 2*2*4 pixel bytes + 2 mask rows of 4 bytes = 86.
  ASSERT_EQ(ico.size(), 6u + 16 + 40 + 16 + 8);
  EXPECT_EQ(Get16(ico, 0), 0u);
  EXPECT_EQ(Get16(ico, 2), 1u);  // icon
  EXPECT_EQ(Get16(ico, 4), 1u);  // one image
  EXPECT_EQ(ico[6], 2);
  EXPECT_EQ(ico[7], 2);
  EXPECT_EQ(Get16(ico, 12), 32u);
  // Image size 40+16+8 = 64, stored at offset 6+16 = 22.
  EXPECT_EQ(Get32(ico, 14), 40u + 16 + 8);
  EXPECT_EQ(Get32(ico, 18), 22u);
  EXPECT_EQ(Get32(ico, 22), 40u);
  EXPECT_EQ(Get32(ico, 26), 2u);
  // The bitmap header counts colour and mask rows together, so twice the height of 2.
  EXPECT_EQ(Get32(ico, 30), 4u);  // colour rows + mask rows
  EXPECT_EQ(Get16(ico, 36), 32u);
  // Pixels run from 62 = 22+40 to 78 = 62+16.
  const std::vector<std::uint8_t> pixels(ico.begin() + 62, ico.begin() + 78);
  // Bottom row first, BGRA.
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{255, 0, 0, 255, 3, 2, 1, 0, 0, 0, 255, 255, 0, 255, 0, 128}));
  // Mask: the transparent pixel is bit 6 of the bottom row; rows padded to 4 bytes.
  EXPECT_EQ(std::vector<std::uint8_t>(ico.begin() + 78, ico.end()),
            (std::vector<std::uint8_t>{0x40, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(IconFileTest, SidesOf256AndLargerPictures) {
  struct Case {
    int width, height;
    int entryWidth, entryHeight;  // as in the directory: 256 is 0
    std::uint32_t bitmapWidth, bitmapHeight;
  };
  // Worked cases: 512x300 is halved to 256x150, and 256 is written as 0 in the entry; 100x1000
  // shrinks by 256/1000, so its width comes out 26.
  for (const Case c : {Case{256, 256, 0, 0, 256, 256}, Case{512, 300, 0, 150, 256, 150},
                       Case{100, 1000, 26, 0, 26, 256}, Case{1, 1, 1, 1, 1, 1}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::vector<std::uint8_t> rgba = Solid(c.width, c.height, 200);
    const std::vector<std::uint8_t> ico = EncodeIconFile(rgba.data(), c.width, c.height);
    EXPECT_EQ(ico[6], c.entryWidth);
    EXPECT_EQ(ico[7], c.entryHeight);
    EXPECT_EQ(Get32(ico, 26), c.bitmapWidth);
    EXPECT_EQ(Get32(ico, 30), 2 * c.bitmapHeight);
    // One mask bit per pixel, rows padded to whole 32-bit words: width 26 gives 4 bytes, width 256
    // gives 32.
    const std::uint32_t maskStride = (c.bitmapWidth + 31) / 32 * 4;
    EXPECT_EQ(ico.size(), 62 + c.bitmapWidth * c.bitmapHeight * 4 + maskStride * c.bitmapHeight);
    // A uniform picture stays uniform when scaled: colour and alpha kept.
    EXPECT_EQ(ico[62], 30);
    EXPECT_EQ(ico[63], 20);
    EXPECT_EQ(ico[64], 10);
    EXPECT_EQ(ico[65], 200);
  }
}

TEST(IconFileTest, EmptyPictureRaises) {
  const std::uint8_t pixel[4] = {};
  // Zero width and null pixels both raise.
  EXPECT_THROW(EncodeIconFile(pixel, 0, 1), EIconFileError);
  EXPECT_THROW(EncodeIconFile(nullptr, 1, 1), EIconFileError);
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  const std::string bytes = testsupport::ReadFile(path);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

TEST(IconFileTest, WriteCreatesTheFolderAndReplacesTheFile) {
  // A non-ASCII name and two missing levels that WriteIconFile must create.
  const std::string folder = testsupport::MakeTempFolder("icon") + PathDelim + "Lançador" + PathDelim + "sub";
  const std::vector<std::uint8_t> big = Solid(48, 48, 255);
  const std::string path = WriteIconFile(big.data(), 48, 48, folder, "KIV Treinamento");
  EXPECT_EQ(path, folder + PathDelim + "KIV Treinamento.ico");
  EXPECT_EQ(ReadAll(path), EncodeIconFile(big.data(), 48, 48));

  const std::vector<std::uint8_t> small = Solid(16, 16, 255);
  // Writing the same name again returns the same path, the smaller picture replaces the first, and
  // no .tmp sibling is left behind.
  EXPECT_EQ(WriteIconFile(small.data(), 16, 16, folder, "KIV Treinamento"), path);
  EXPECT_EQ(ReadAll(path), EncodeIconFile(small.data(), 16, 16));
  EXPECT_FALSE(std::filesystem::exists(Utf8Path(path + ".tmp")));
}

TEST(IconFileTest, UnwritablePlaceOrNoFolderRaises) {
  const std::string folder = testsupport::MakeTempFolder("icon-fail");
  testsupport::WriteFile(folder, "file", "x");
  const std::vector<std::uint8_t> rgba = Solid(4, 4, 255);
  // A file stands where the folder should be.
  EXPECT_THROW(WriteIconFile(rgba.data(), 4, 4, folder + PathDelim + "file", "App"), EIconFileError);
  // An empty folder path raises too.
  EXPECT_THROW(WriteIconFile(rgba.data(), 4, 4, "", "App"), EIconFileError);
}

}  // namespace
}  // namespace kiv
