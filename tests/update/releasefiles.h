#pragma once
// Files of the releases the update tests publish on the test nginx and of the
// client folders they synchronise: the server's settings from the
// environment, paths as this process sees them, unique names, whole files.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "platform/nativepath.h"

namespace kivtest {

// The variable's value, "" when it is not set.
inline std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// A Unix path from the environment as this process sees it (Wine maps / to Z:).
inline std::string HostPath(const std::string& path) {
  return kiv::PathDelim == '\\' && !path.empty() && path[0] == '/' ? "Z:" + kiv::ToNativeSlashes(path) : path;
}

// A name part no other test run uses at the same time.
inline std::string Unique() {
  std::random_device device;
  return std::to_string(device()) + std::to_string(device() & 0xFFFF);
}

// Writes `content` to folder/relative, creating the folders on the way.
inline void WriteFile(const std::string& folder, const std::string& relative, const std::string& content) {
  const std::filesystem::path path = kiv::Utf8Path(kiv::JoinPath(folder, relative));
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// The whole of folder/relative; "" when it cannot be read.
inline std::string ReadFile(const std::string& folder, const std::string& relative) {
  std::ifstream in(kiv::Utf8Path(kiv::JoinPath(folder, relative)), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kivtest
