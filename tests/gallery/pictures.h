#pragma once
// Sample pictures for the gallery, made in code as PNG files with an alpha
// channel: transparent rounded corners and half-transparent shapes show
// whether a picture box blends them over its parent.

#include <string>

namespace kiv::gallery {

std::string SplashPng(int width, int height);
std::string WelcomePng(int width, int height);

}  // namespace kiv::gallery
