#pragma once
// A decoded picture: RGBA pixels plus the encoded bytes it came from (kept so a
// picture can be written out again, e.g. as an icon file, without re-encoding).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/exception.h"

namespace kiv {

// The picture loader's error: the data is not a picture it can decode.
KIV_DECLARE_EXCEPTION(EInvalidGraphic, Exception);

class TPicture {
 public:
  // Decodes `bytes`, recognising the format from the data (PNG, with or
  // without alpha). Raises EInvalidGraphic when the data is not a picture.
  explicit TPicture(std::string bytes);

  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }
  // Width * Height * 4 bytes, rows top to bottom, each pixel R, G, B, A
  // (straight alpha; opaque formats get A = 255).
  const std::vector<std::uint8_t>& Pixels() const noexcept { return pixels_; }
  // The encoded data exactly as given to the constructor.
  const std::string& Bytes() const noexcept { return bytes_; }

 private:
  std::string bytes_;
  std::vector<std::uint8_t> pixels_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace kiv
