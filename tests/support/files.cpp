/*
 * Reads and writes whole files in binary mode, passing string paths through Utf8Path, and makes
 * repeatable pseudo-random bytes. All string overloads lead to the std::filesystem::path versions.
 */
#include <fstream>
#include <iterator>

#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "support/testsupport.h"

namespace kiv::testsupport {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A stream that failed to open yields no characters, so an unreadable file gives "".
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFile(const std::string& path) { return ReadFile(Utf8Path(path)); }

std::string ReadFile(const std::string& folder, const std::string& relative) {
  return ReadFile(Utf8Path(JoinPath(folder, relative)));
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  // This overload of create_directories has no error_code, so a folder that cannot be made throws
  // std::filesystem::filesystem_error.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  // The temporary stream truncates any old content; a failed open or write is not reported.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

void WriteFile(const std::string& path, const std::string& content) { WriteFile(Utf8Path(path), content); }

void WriteFile(const std::string& folder, const std::string& relative, const std::string& content) {
  WriteFile(Utf8Path(JoinPath(folder, relative)), content);
}

std::string Noise(std::size_t size, std::uint64_t seed) {
  std::string data(size, '\0');
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;  // xorshift64: never 0, any seed
  for (std::size_t i = 0; i < size; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // Each 64-bit state fills eight bytes, low byte first, and the last round writes only what
    // fits. For example, size 10 uses two states, and the second supplies just two bytes.
    for (std::size_t k = 0; k < 8 && i + k < size; ++k) data[i + k] = static_cast<char>(x >> (8 * k));
  }
  return data;
}

}  // namespace kiv::testsupport
