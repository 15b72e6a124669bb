/*
 * Checks two launcher decisions against case tables: the verdict for a client's exit code set
 * against the configured update code, and which install paths count as absolute.
 */
#include "app/launcher.h"

#include <gtest/gtest.h>

#include "install/installer.h"

namespace kiv {
namespace {

// A configured 0 matched by exit code 0 still yields Finish, not UpdateAgain, so success is judged
// before the configured code.
TEST(EvaluateExitCode, FirstMatchWins) {
  struct Case {
    std::int32_t exitCode, configured;
    TExitCodeVerdict verdict;
  } cases[] = {
      {0, 2, TExitCodeVerdict::Finish},
      {2, 2, TExitCodeVerdict::UpdateAgain},
      {1, 2, TExitCodeVerdict::ReportFailure},
      {-1073741819, 2, TExitCodeVerdict::ReportFailure},  // a crashed client's status, read as signed
      {0, 0, TExitCodeVerdict::Finish},                   // a configured 0 never restarts
      {3, 0, TExitCodeVerdict::ReportFailure},
      {-5, -5, TExitCodeVerdict::UpdateAgain},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EvaluateExitCode(c.exitCode, c.configured), c.verdict) << c.exitCode << " vs " << c.configured;
}

// Absolute means a drive letter then a delimiter, or two leading delimiters; "C:", "C:app" and
// "1:\x" stay relative.
TEST(IsAbsoluteInstallPath, DriveOrDoubleDelimiter) {
  struct Case {
    const char* path;
    bool absolute;
  } cases[] = {
      {"C:\\KIV\\app", true}, {"c:/kiv", true}, {"C:\\", true},
      {"C:", false},          {"C:app", false}, {"\\\\server\\share", true},
      {"//server", true},     {"\\app", false}, {"/app", false},
      {"app", false},         {"", false},      {"1:\\x", false},
      {"\\\\", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAbsoluteInstallPath(c.path), c.absolute) << c.path;
}

}  // namespace
}  // namespace kiv
