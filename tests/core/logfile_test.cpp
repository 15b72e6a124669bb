#include "core/logfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "support/testsupport.h"

namespace kiv {
namespace {

using testsupport::ReadFile;

class LogFileTest : public ::testing::Test {
 protected:
  testsupport::TTempFolder root{"logfile"};
  std::filesystem::path folder = root.Path() / "logs";  // made by the log file
};

TEST_F(LogFileTest, AppendsTimedLinesAndMasksSecrets) {
  TLogFile log((folder / "log" / "kiv-launcher-updates.log").string());
  log.AddSecret("s3gr3do");
  log.AddSecret("");
  log.Write("primeira");
  log.Write("proxy senha=s3gr3do e de novo s3gr3do");
  const std::string text = ReadFile(folder / "log" / "kiv-launcher-updates.log");
  EXPECT_EQ(text.find("s3gr3do"), std::string::npos);
  EXPECT_NE(text.find(" proxy senha=**** e de novo ****\r\n"), std::string::npos);
  // "YYYY-MM-DD hh:mm:ss primeira"
  ASSERT_GT(text.size(), 20u);
  EXPECT_EQ(text[4], '-');
  EXPECT_EQ(text[13], ':');
  EXPECT_EQ(text.substr(19, 10), " primeira\r");
}

TEST_F(LogFileTest, RotatesAtTheLimitKeepingOneOldFile) {
  const std::filesystem::path name = folder / "u.log";
  TLogFile log(name.string(), 100);
  // 61 bytes a line: a, b fill the file past the limit; c starts a new one
  // (a, b become the old file); d joins c; e starts another (c, d replace a, b).
  for (int i = 0; i < 5; ++i) log.Write(std::string(40, static_cast<char>('a' + i)));
  const std::string current = ReadFile(name);
  const std::string old = ReadFile(folder / "u.old.log");
  EXPECT_NE(current.find(std::string(40, 'e')), std::string::npos);
  EXPECT_EQ(current.find(std::string(40, 'd')), std::string::npos);
  EXPECT_NE(old.find(std::string(40, 'c')), std::string::npos);
  EXPECT_NE(old.find(std::string(40, 'd')), std::string::npos);
  EXPECT_EQ(old.find(std::string(40, 'a')), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
}

TEST_F(LogFileTest, EmptyNameWritesNothing) {
  TLogFile log("");
  log.Write("nada");  // must not raise
}

TEST(LogFileNames, OldFileAndRedactedURL) {
  EXPECT_EQ(OldLogFileName("C:\\KIV\\log\\kiv-launcher-updates.log"), "C:\\KIV\\log\\kiv-launcher-updates.old.log");
  EXPECT_EQ(OldLogFileName("/a.b/log"), "/a.b/log.old");
  EXPECT_EQ(OldLogFileName("/a/.log"), "/a/.log.old");
  EXPECT_EQ(RedactURLCredentials("http://u:p@kiv.example:8080/a@b"), "http://kiv.example:8080/a@b");
  EXPECT_EQ(RedactURLCredentials("https://kiv.example/x"), "https://kiv.example/x");
  EXPECT_EQ(RedactURLCredentials("http://kiv.example/x?u=a@b"), "http://kiv.example/x?u=a@b");
}

}  // namespace
}  // namespace kiv
