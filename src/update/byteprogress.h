#pragma once
// Progress of a synchronisation's downloads in bytes, as the splash shows it
// ("23,4 MB de 140,2 MB").

#include <cstdint>
#include <string>

namespace kiv {

// "980 bytes", "23,4 MB", "1,2 GB": one decimal, decimal comma, units of 1024.
std::string ShortByteCountText(std::uint64_t bytes);

// sbytesdownloaded with both counts in ShortByteCountText's form.
std::string BytesDownloadedText(std::uint64_t done, std::uint64_t total);

}  // namespace kiv
