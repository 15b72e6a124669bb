#pragma once
// A client release served by the test nginx: files written below
// $KIV_TEST_WWW/<name>/ and published with the publish tool's library.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/fspath.h"
#include "publisher.h"
#include "support/testsupport.h"

// The servers are started by the test run (scripts/servers.sh). In CI their
// absence is a failure; on a developer's machine the test is skipped.
#define KIV_REQUIRE_SERVERS(release)                                                         \
  do {                                                                                       \
    if (!(release).Available()) {                                                            \
      if (::kiv::testsupport::Env("CI") == "true") FAIL() << "test servers are not running"; \
      GTEST_SKIP() << "test servers are not running (scripts/servers.sh start)";             \
    }                                                                                        \
  } while (false)

namespace kiv {

class TRelease {
 public:
  // Check Available() (KIV_REQUIRE_SERVERS) before using it.
  explicit TRelease(const std::string& name) : folder_(name) {}
  bool Available() const { return folder_.Available(); }
  std::filesystem::path Folder() const { return Utf8Path(folder_.Path()); }
  std::string BaseURL() const { return folder_.URL(); }
  void Add(const std::string& relative, const std::string& content) {
    testsupport::WriteFile(folder_.Path(), relative, content);
  }
  void Publish(const std::string& launcherVersion = "1.0") {
    TPublishOptions options;
    options.ReleaseDir = folder_.Path();
    options.LauncherVersion = launcherVersion;
    kiv::Publish(options);
  }

 private:
  testsupport::TServedFolder folder_;
};

}  // namespace kiv
