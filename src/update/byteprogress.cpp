/*
 * Formats byte counts with one decimal, a decimal comma and binary units, and fills
 * sbytesdownloaded with two of them.
 */
#include "update/byteprogress.h"

#include <cstdio>

#include "core/resources.h"

namespace kiv {

std::string ShortByteCountText(std::uint64_t bytes) {
  static const char* const kUnits[] = {"bytes", "KB", "MB", "GB", "TB"};
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  double value = static_cast<double>(bytes);
  int unit = 0;
  // Example: 1536 → 1,5 KB. The cap keeps counts beyond TB in TB.
  while (value >= 1024 && unit < 4) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  std::string result = text;
  for (char& c : result)
    if (c == '.') c = ',';
  return result;
}

std::string BytesDownloadedText(std::uint64_t done, std::uint64_t total) {
  return FormatStr(FormatStr(sbytesdownloaded, ShortByteCountText(done)), ShortByteCountText(total));
}

}  // namespace kiv
