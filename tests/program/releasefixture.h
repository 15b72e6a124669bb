#pragma once
// A client release served by the test nginx: files written below
// $KIV_TEST_WWW/<name>/ and published with the publish tool's library.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fspath.h"
#include "publisher.h"

// The servers are started by the test run (scripts/servers.sh). In CI their
// absence is a failure; on a developer's machine the test is skipped.
#define KIV_REQUIRE_SERVERS(release)                                                            \
  do {                                                                                          \
    if (!(release).Available()) {                                                               \
      if (::kiv::testing::EnvOrEmpty("CI") == "true") FAIL() << "test servers are not running"; \
      GTEST_SKIP() << "test servers are not running (scripts/servers.sh start)";                \
    }                                                                                           \
  } while (false)

namespace kiv::testing {

inline std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

inline void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Unique per process and name, so native and Windows runs never share a folder.
inline std::string UniqueName(const std::string& name) {
  return name + "-" +
         std::to_string(std::hash<std::string>{}(std::filesystem::temp_directory_path().string() +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name())) +
         "-" + std::to_string(reinterpret_cast<std::uintptr_t>(&name) & 0xffff);
}

class TRelease {
 public:
  // Skips the test (with the reason) when the servers are not running.
  explicit TRelease(const std::string& name) {
    www_ = EnvOrEmpty("KIV_TEST_WWW");
    port_ = EnvOrEmpty("KIV_HTTP_PORT");
    name_ = UniqueName(name);
    if (!www_.empty()) std::filesystem::remove_all(Folder());
  }
  bool Available() const { return !www_.empty() && !port_.empty(); }
  std::filesystem::path Folder() const { return Utf8Path(www_) / name_; }
  std::string BaseURL() const { return "http://127.0.0.1:" + port_ + "/" + name_; }
  void Add(const std::string& relative, const std::string& content) { WriteFile(Folder() / relative, content); }
  void Publish(const std::string& launcherVersion = "1.0") {
    TPublishOptions options;
    options.ReleaseDir = PathUtf8(Folder());
    options.LauncherVersion = launcherVersion;
    kiv::Publish(options);
  }

 private:
  std::string www_, port_, name_;
};

// A fresh folder below the system's temporary folder, removed afterwards.
class TTempFolder {
 public:
  explicit TTempFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / UniqueName("kivprog-" + name)) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TTempFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::filesystem::path& Path() const { return path_; }
  std::string Utf8() const { return PathUtf8(path_); }

 private:
  std::filesystem::path path_;
};

}  // namespace kiv::testing
