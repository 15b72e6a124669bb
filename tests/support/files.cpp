#include <fstream>
#include <iterator>

#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "support/testsupport.h"

namespace kiv::testsupport {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFile(const std::string& path) { return ReadFile(Utf8Path(path)); }

std::string ReadFile(const std::string& folder, const std::string& relative) {
  return ReadFile(Utf8Path(JoinPath(folder, relative)));
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

void WriteFile(const std::string& path, const std::string& content) { WriteFile(Utf8Path(path), content); }

void WriteFile(const std::string& folder, const std::string& relative, const std::string& content) {
  WriteFile(Utf8Path(JoinPath(folder, relative)), content);
}

}  // namespace kiv::testsupport
