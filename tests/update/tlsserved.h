#pragma once
// Fixture of the tests against the test nginx's TLS server (scripts/servers.sh:
// HTTP/2, gzip_static, and a log naming each request's protocol, connection,
// status, bytes and content coding): a folder it serves, a local folder, and a
// downloader that trusts the test CA; and the lines of that server's log.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/filewalk.h"
#include "support/testsupport.h"
#include "support/trustedca.h"
#include "update/httpdownloader.h"

namespace kiv {

// The lines of the TLS server's log that contain `needle`, once `count` of
// them are there (nginx writes a request's line after its answer).
inline std::vector<std::string> TLSLogLinesWith(const std::string& needle, std::size_t count) {
  const std::string log = testsupport::HostPath(testsupport::ServerEnv("KIV_RUN") + "/nginx/tls.log");
  std::vector<std::string> lines;
  for (int i = 0; i < 50; ++i) {
    lines.clear();
    const std::string text = testsupport::ReadFile(log);
    std::size_t begin = 0;
    while (begin < text.size()) {
      std::size_t end = text.find('\n', begin);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(begin, end - begin);
      begin = end + 1;
      if (line.find(needle) != std::string::npos) lines.push_back(std::move(line));
    }
    if (lines.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return lines;
}

class TLSServedTest : public testing::Test {
 protected:
  explicit TLSServedTest(const std::string& tag) : served_(tag), local_(tag + "local") {}

  void SetUp() override {
    ASSERT_TRUE(served_.Available()) << "test servers not running: scripts/servers.sh start and source its env file";
    www_ = served_.Path();
    downloader_.HTTPSender().CABundle = ca_.CABundle();
    downloader_.Pause = [](unsigned) {};
  }
  std::string HTTPS(const std::string& name) const {
    return "https://localhost:" + testsupport::ServerEnv("KIV_HTTPS_PORT") + "/" + served_.Name() + "/" + name;
  }
  std::string Target(const std::string& name) const { return JoinPath(local_.Utf8(), name); }

  testsupport::TServedFolder served_;
  testsupport::TTempFolder local_;
  testsupport::TTrustedTestCA ca_{testsupport::ServerEnv("KIV_TEST_CA")};
  std::string www_;
  THTTPDownloader downloader_;
};

}  // namespace kiv
