/*
 * Encodes RGBA pixels as a one-image .ico and writes it to disk. A picture with a side over
 * kMaxIconSide is first shrunk by ScaleDown to fit, keeping proportions. EncodeIconFile then emits
 * the 6-byte directory header, one 16-byte entry, a 40-byte BITMAPINFOHEADER, the BGRA rows
 * bottom-up and the AND mask. WriteIconFile writes the encoded bytes to a temporary file beside
 * the target and renames it over the target, removing the temporary file when either step fails.
 */
#include "platform/iconfile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/fileops.h"
#include "platform/fspath.h"
#include "platform/messagetext.h"
#include "platform/nativepath.h"

namespace kiv {
namespace {

// Little-endian: 0x1234 becomes the bytes 0x34, 0x12.
void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Box-filter reduction with premultiplied alpha, so transparent pixels lend no
// colour to their neighbours.
std::vector<std::uint8_t> ScaleDown(const std::uint8_t* rgba, int width, int height, int newWidth, int newHeight) {
  std::vector<std::uint8_t> out(static_cast<size_t>(newWidth) * newHeight * 4);
  for (int dy = 0; dy < newHeight; ++dy) {
    const int y0 = static_cast<int>(static_cast<long long>(dy) * height / newHeight);
    // Each output row averages source rows y0 up to y1, and y1 is at least y0 + 1 so every output
    // pixel reads a row; height 600 to 256 gives output row 0 the rows 0 and 1.
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(dy + 1) * height / newHeight));
    for (int dx = 0; dx < newWidth; ++dx) {
      const int x0 = static_cast<int>(static_cast<long long>(dx) * width / newWidth);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(dx + 1) * width / newWidth));
      double r = 0, g = 0, b = 0, a = 0;
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          const std::uint8_t* p = rgba + (static_cast<size_t>(y) * width + x) * 4;
          const double alpha = p[3];
          r += p[0] * alpha;
          g += p[1] * alpha;
          b += p[2] * alpha;
          a += alpha;
        }
      }
      const double count = static_cast<double>(x1 - x0) * (y1 - y0);
      std::uint8_t* q = out.data() + (static_cast<size_t>(dy) * newWidth + dx) * 4;
      // Alpha-weighted colour sums are divided by the alpha sum; a fully transparent box keeps the
      // zeros the vector started with.
      if (a > 0) {
        q[0] = static_cast<std::uint8_t>(std::clamp(r / a + 0.5, 0.0, 255.0));
        q[1] = static_cast<std::uint8_t>(std::clamp(g / a + 0.5, 0.0, 255.0));
        q[2] = static_cast<std::uint8_t>(std::clamp(b / a + 0.5, 0.0, 255.0));
      }
      // Alpha is the plain mean over the box: two pixels of alpha 0 and 255 give 128.
      q[3] = static_cast<std::uint8_t>(std::clamp(a / count + 0.5, 0.0, 255.0));
    }
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> EncodeIconFile(const std::uint8_t* rgba, int width, int height) {
  if (rgba == nullptr || width <= 0 || height <= 0) throw EIconFileError(MessageText("siconpictureempty"));

  std::vector<std::uint8_t> scaled;
  if (width > kMaxIconSide || height > kMaxIconSide) {
    const int side = std::max(width, height);
    // Rounded to nearest: 1000 x 500 gives 256 x 128; the max keeps a 10000 x 1 strip one pixel
    // high instead of 0.
    const int newWidth =
        std::max(1, static_cast<int>((static_cast<long long>(width) * kMaxIconSide + side / 2) / side));
    const int newHeight =
        std::max(1, static_cast<int>((static_cast<long long>(height) * kMaxIconSide + side / 2) / side));
    scaled = ScaleDown(rgba, width, height, newWidth, newHeight);
    rgba = scaled.data();
    width = newWidth;
    height = newHeight;
  }

  const std::uint32_t colorBytes = static_cast<std::uint32_t>(width) * height * 4;
  // One bit per pixel, each row padded to 4 bytes: width 100 needs 13 bytes and gets 16.
  const std::uint32_t maskStride = ((static_cast<std::uint32_t>(width) + 31) / 32) * 4;
  const std::uint32_t maskBytes = maskStride * height;
  const std::uint32_t imageBytes = 40 + colorBytes + maskBytes;

  std::vector<std::uint8_t> out;
  out.reserve(6 + 16 + imageBytes);
  // ICONDIR: reserved, type 1 (icon), one image.
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, 1);
  // ICONDIRENTRY: a side of 256 is written as 0.
  out.push_back(static_cast<std::uint8_t>(width == 256 ? 0 : width));
  out.push_back(static_cast<std::uint8_t>(height == 256 ? 0 : height));
  out.push_back(0);  // no palette
  out.push_back(0);
  Put16(out, 1);   // planes
  Put16(out, 32);  // bits per pixel
  Put32(out, imageBytes);
  // Image data starts after the 6-byte header and the single 16-byte entry.
  Put32(out, 6 + 16);
  // BITMAPINFOHEADER; the height counts the colour rows and the mask rows.
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height) * 2);
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 0);  // BI_RGB
  // Image size; the resolution and colour-count fields that follow stay 0.
  Put32(out, colorBytes + maskBytes);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  // Colour rows bottom-up, BGRA with straight alpha.
  for (int y = height - 1; y >= 0; --y) {
    const std::uint8_t* row = rgba + static_cast<size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      // RGBA becomes BGRA by swapping the first and third bytes.
      out.push_back(row[x * 4 + 2]);
      out.push_back(row[x * 4 + 1]);
      out.push_back(row[x * 4 + 0]);
      out.push_back(row[x * 4 + 3]);
    }
  }
  // AND mask rows bottom-up: 1 where the pixel is fully transparent, for
  // readers that ignore the alpha channel.
  for (int y = height - 1; y >= 0; --y) {
    const std::uint8_t* row = rgba + static_cast<size_t>(y) * width * 4;
    std::vector<std::uint8_t> mask(maskStride, 0);
    for (int x = 0; x < width; ++x) {
      // Bit 7 of each byte is the leftmost pixel: x = 9 sets 0x40 in byte 1.
      if (row[x * 4 + 3] == 0) mask[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), mask.begin(), mask.end());
  }
  return out;
}

std::string WriteIconFile(const std::uint8_t* rgba, int width, int height, const std::string& folder,
                          const std::string& name) {
  if (folder.empty()) throw EIconFileError(MessageText("scannotwriteicon", {name + ".ico"}));
  const std::vector<std::uint8_t> bytes = EncodeIconFile(rgba, width, height);
  const std::string path = folder + PathDelim + name + ".ico";
  const std::string temp = path + ".tmp";

  std::error_code ignored;
  // Errors are ignored here; a folder that could not be made shows up as a failed write of the
  // temporary file.
  std::filesystem::create_directories(Utf8Path(folder), ignored);
  bool written = false;
  {
    std::ofstream out(Utf8Path(temp), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    // The stream state after flush reflects a failed open or write; the file is closed when the
    // block ends, before the rename.
    written = static_cast<bool>(out);
  }
  if (written) {
    try {
      MoveFileReplacing(temp, path);
      return path;
    } catch (const Exception&) {
    }
  }
  // Reached after a failed write or a failed rename; the temporary file is removed before the
  // error is raised.
  std::filesystem::remove(Utf8Path(temp), ignored);
  throw EIconFileError(MessageText("scannotwriteicon", {path}));
}

}  // namespace kiv
