/*
 * Draws the gallery's sample pictures into an RGBA buffer in memory and encodes them as PNG with
 * stb_image_write. TCanvas starts fully transparent and stores straight, non-premultiplied colour.
 * Each shape works out a coverage per pixel and passes it to Blend, so edges come out anti-aliased
 * and alpha builds up over earlier drawing. SplashPng and WelcomePng each lay down a vertical
 * gradient background and then two translucent circles before Png streams the rows into a string.
 */
#include "gallery/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace kiv::gallery {
namespace {

struct TCanvas {
  int Width, Height;
  std::vector<std::uint8_t> Rgba;
  // Zero-filled bytes mean transparent black.
  TCanvas(int w, int h) : Width(w), Height(h), Rgba(static_cast<size_t>(w) * h * 4, 0) {}

  // Straight-alpha "over" of one colour with coverage `a` (0..1).
  void Blend(int x, int y, double r, double g, double b, double a) {
    // Pixels outside the canvas and zero coverage leave the buffer untouched.
    if (x < 0 || y < 0 || x >= Width || y >= Height || a <= 0) return;
    std::uint8_t* p = &Rgba[(static_cast<size_t>(y) * Width + x) * 4];
    const double da = p[3] / 255.0;
    // This is the "over" alpha. For example, a = 0.5 over an opaque pixel gives oa = 1, and each
    // channel becomes half the new colour plus half the old one.
    const double oa = a + da * (1 - a);
    // oa is zero only when both source and destination are transparent; returning here avoids
    // dividing by zero.
    if (oa <= 0) return;
    auto mix = [&](int i, double c) {
      p[i] = static_cast<std::uint8_t>(std::lround((c * a + p[i] / 255.0 * da * (1 - a)) / oa * 255));
    };
    mix(0, r);
    mix(1, g);
    mix(2, b);
    p[3] = static_cast<std::uint8_t>(std::lround(oa * 255));
  }

  // Coverage of a rounded rectangle of radius `radius` at pixel (x, y).
  double RoundedCoverage(int x, int y, double radius) const {
    // The pixel centre is clamped into the rectangle inset by `radius`. The distance to that point
    // is 0 everywhere except the corners. For example, with radius 24, pixel (0,0) has d ≈ 33.2
    // and coverage 0.
    const double cx = std::clamp(x + 0.5, radius, Width - radius);
    const double cy = std::clamp(y + 0.5, radius, Height - radius);
    const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
    // The +0.5 gives a one-pixel-wide anti-aliased edge.
    return std::clamp(radius - d + 0.5, 0.0, 1.0);
  }

  // Every canvas pixel is visited, and pixels outside the circle get zero coverage.
  void Circle(double cx, double cy, double radius, double r, double g, double b, double a) {
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        Blend(x, y, r, g, b, a * std::clamp(radius - d + 0.5, 0.0, 1.0));
      }
  }

  std::string Png() const {
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
          static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
        },
        &out, Width, Height, 4, Rgba.data(), Width * 4);
    return out;
  }
};

}  // namespace

std::string SplashPng(int width, int height) {
  TCanvas c(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // t runs from 0 at the top towards 1 at the bottom.
      const double t = static_cast<double>(y) / height;
      c.Blend(x, y, 0.05 + 0.10 * t, 0.25 + 0.25 * t, 0.55 + 0.30 * t, c.RoundedCoverage(x, y, 24));
    }
  c.Circle(width * 0.78, height * 0.35, height * 0.28, 1, 1, 1, 0.35);
  c.Circle(width * 0.22, height * 0.62, height * 0.18, 1, 0.8, 0.2, 0.6);
  return c.Png();
}

std::string WelcomePng(int width, int height) {
  TCanvas c(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double t = static_cast<double>(y) / height;
      // Fades out towards the right edge: the page shows through.
      const double fade = std::clamp(1.4 - 1.4 * x / width, 0.0, 1.0);
      c.Blend(x, y, 0.10, 0.30 + 0.3 * t, 0.60, fade);
    }
  c.Circle(width * 0.45, height * 0.25, width * 0.28, 1, 1, 1, 0.5);
  c.Circle(width * 0.30, height * 0.70, width * 0.20, 1, 0.8, 0.2, 0.7);
  return c.Png();
}

}  // namespace kiv::gallery
