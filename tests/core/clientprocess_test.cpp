/*
 * Runs a copy of the test helper program as the client, placed in an "app" folder inside a
 * temporary folder whose name holds a space and a "ç", and checks what RunApplication and
 * ClientLogPath do with it. The helper is driven by --kiv- options. Echo writes its arguments and
 * working folder to a file, stdout and stderr write filler bytes, exit sets the exit code, and
 * spawn starts a sleeping helper. Each test reads the echo file or the log file to check argument
 * splitting, appended output, exit codes, and errors raised before or during the start.
 */
#include "core/clientprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/fspath.h"
#include "platform/nativepath.h"
#include "platform/oserror.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

using testsupport::ClientHelperFiller;
using testsupport::ClientHelperFillerCount;
using testsupport::ReadFile;

// Goes through Utf8Path so the non-ASCII temporary folder name resolves as a native path.
bool Exists(const std::string& path) { return std::filesystem::exists(Utf8Path(path)); }

// A client folder holding a copy of the test client, as the launcher sees it.
class ClientProcessTest : public ::testing::Test {
 protected:
  // The copy is named kiv-cliente plus the helper's own extension: ".exe" where the helper has
  // one, nothing where it has none.
  void SetUp() override {
    root_ = folder_.Utf8();
    appFolder_ = root_ + PathDelim + "app";
    std::filesystem::create_directories(Utf8Path(appFolder_));
    client_ = appFolder_ + PathDelim + "kiv-cliente" +
              std::filesystem::path(testsupport::ClientHelperPath()).extension().string();
    std::filesystem::copy_file(Utf8Path(testsupport::ClientHelperPath()), Utf8Path(client_));
    echo_ = root_ + PathDelim + "echo.txt";
  }
  // The echo file's argument lines.
  std::vector<std::string> EchoedArguments() {
    std::vector<std::string> arguments;
    std::istringstream in(ReadFile(echo_));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("ARG=", 0) == 0) arguments.push_back(line.substr(4));
    }
    return arguments;
  }
  // Quoted so that the space in the temporary folder's path stays inside one argument; the quotes
  // are removed, so the echo option arrives as the last echoed argument.
  std::string EchoOption() { return "\"--kiv-echo=" + echo_ + "\""; }

  testsupport::TTempFolder folder_{"client ç"};
  std::string root_, appFolder_, client_, echo_;
};

// Both "/" and "\" in the log text become PathDelim, and the text is joined to the client's
// folder. A client path with no folder leaves a relative result, e.g. "log/x.log" gives "log" +
// PathDelim + "x.log".
TEST(ClientLogPathTest, LogTextIsTakenRelativeToTheClientsFolder) {
  EXPECT_EQ(ClientLogPath("C:\\KIV\\app\\kiv-cliente.exe", "log/kiv-launcher.log"),
            std::string("C:\\KIV\\app") + PathDelim + "log" + PathDelim + "kiv-launcher.log");
  EXPECT_EQ(ClientLogPath("/opt/kiv/app/kiv-cliente", "a\\b.log"),
            std::string("/opt/kiv/app") + PathDelim + "a" + PathDelim + "b.log");
  EXPECT_EQ(ClientLogPath("kiv-cliente.exe", "log/x.log"), std::string("log") + PathDelim + "x.log");
}

// The case list shows the argument rule. Whitespace and commas both separate items, and quotes
// group a value. A doubled quote inside quotes yields one quote, and a backslash before the
// closing quote stays literal. Empty items, such as "a,,b," or "\"\"", are dropped. Each run adds
// the echo option last, so it is also expected last.
TEST_F(ClientProcessTest, ArgumentsFollowTheListRule) {
  struct Case {
    std::string parameters;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"treinamento  http://srv/a/,http://srv/b/", {"treinamento", "http://srv/a/", "http://srv/b/"}},
      {"\"C:\\Program Files\\KIV\" x", {"C:\\Program Files\\KIV", "x"}},
      {"\"say \"\"hi there\"\"\"", {"say \"hi there\""}},
      {"\"dir with space\\\"", {"dir with space\\"}},
      // Empty items are no arguments.
      {"a,,b,", {"a", "b"}},
      {"\"\" a , , \"\"\"\"", {"a", "\""}},
      {",", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters);
    EXPECT_EQ(RunApplication(client_, c.parameters + " " + EchoOption(), ""), 0);
    std::vector<std::string> expected = c.arguments;
    expected.push_back("--kiv-echo=" + echo_);
    EXPECT_EQ(EchoedArguments(), expected);
  }
}

// An empty parameter string passes no arguments, so the helper writes no ARG lines and the log
// stays empty. After the log folder is removed, a run with output but no log text leaves the app
// folder holding only the client, so that output goes to no file.
TEST_F(ClientProcessTest, NoParametersGiveNoArgumentsAndNoLogTextCreatesNoFile) {
  EXPECT_EQ(RunApplication(client_, "", ""), 0);
  EXPECT_EQ(RunApplication(client_, "", "log/kiv-launcher.log"), 0);
  EXPECT_EQ(ReadFile(appFolder_ + PathDelim + "log" + PathDelim + "kiv-launcher.log"), "") << "no argument was echoed";
  std::filesystem::remove_all(Utf8Path(appFolder_ + PathDelim + "log"));
  EXPECT_EQ(RunApplication(client_, "--kiv-exit=3 --kiv-stdout=100", ""), 3);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Utf8Path(appFolder_)), {}), 1) << "only the client";
}

TEST_F(ClientProcessTest, EveryByteOfBothStreamsIsAppendedAcrossRuns) {
  const std::string logPath = appFolder_ + PathDelim + "log" + PathDelim + "kiv-launcher.log";
  // The stderr part of 5,000,000 bytes is far larger than any pipe buffer, so both streams must be
  // drained at once for the run to end and keep every byte.
  const std::string first = "--kiv-stderr=5000000 --kiv-stdout=70000 --kiv-exit=2";
  EXPECT_EQ(RunApplication(client_, first, "log/kiv-launcher.log"), 2);
  const std::string firstLog = ReadFile(logPath);
  const std::string echoLines = "ARG --kiv-stderr=5000000\nARG --kiv-stdout=70000\nARG --kiv-exit=2\n";
  // Three "ARG " lines plus 5,000,000 + 70,000 filler bytes; '#' counts the stderr filler and '*'
  // counts the stdout filler.
  EXPECT_EQ(firstLog.size(), echoLines.size() + 5000000 + 70000);
  EXPECT_EQ(std::count(firstLog.begin(), firstLog.end(), '#'), ClientHelperFillerCount(5000000));
  EXPECT_EQ(std::count(firstLog.begin(), firstLog.end(), '*'), ClientHelperFillerCount(70000));

  // PathDelim serves as the Windows test. Windows reports -2 itself, while elsewhere the exit
  // status keeps only 8 bits, so -2 reads back as 254.
  EXPECT_EQ(RunApplication(client_, "--kiv-stdout=1000 --kiv-exit=-2", "log/kiv-launcher.log"),
            PathDelim == '\\' ? -2 : 254);
  const std::string bothLogs = ReadFile(logPath);
  ASSERT_EQ(bothLogs.substr(0, firstLog.size()), firstLog) << "the first run's output is kept";
  EXPECT_EQ(bothLogs.substr(firstLog.size()),
            "ARG --kiv-stdout=1000\nARG --kiv-exit=-2\n" + ClientHelperFiller(1000, '*'));
}

TEST_F(ClientProcessTest, ExitIsReportedWhenTheClientEndsThoughAHelperItStartedHoldsItsOutput) {
  // The client starts a helper that shares its output and sleeps 15 s, and
  // exits at once: its code is reported after the short drain that follows
  // its end, far sooner than the helper's end.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunApplication(client_, "--kiv-spawn=15000 --kiv-exit=2", "log/kiv-launcher.log"), 2);
  // The 10 s bound sits well below the helper's 15 s sleep, so waiting for the helper would fail
  // the test.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "waited for the helper";
  const std::string log = ReadFile(appFolder_ + PathDelim + "log" + PathDelim + "kiv-launcher.log");
  // Only the start of the log is checked; what the helper may write later is not.
  EXPECT_EQ(log.rfind("ARG --kiv-spawn=15000\nARG --kiv-exit=2\n", 0), 0u) << log;
}

TEST_F(ClientProcessTest, ClientRunsInTheLaunchersCurrentFolder) {
  const auto saved = std::filesystem::current_path();
  // The current folder is changed only around the run and restored at once, so later tests keep
  // their own.
  std::filesystem::current_path(Utf8Path(root_));
  EXPECT_EQ(RunApplication(client_, EchoOption(), "log/x.log"), 0);
  std::filesystem::current_path(saved);
  // Both sides pass through Utf8Path and PathUtf8, so the CWD line is compared in one spelling.
  EXPECT_NE(ReadFile(echo_).find("CWD=" + PathUtf8(Utf8Path(root_)) + "\n"), std::string::npos) << ReadFile(echo_);
}

TEST_F(ClientProcessTest, MissingClientRaisesWithTheSystemsErrorAndLeavesNoLog) {
  try {
    RunApplication(appFolder_ + PathDelim + "missing.exe", "", "log/kiv-launcher.log");
    FAIL() << "no exception";
  } catch (const EOSError& e) {
    EXPECT_NE(e.Code(), 0u);
    EXPECT_NE(e.Message().find(SystemErrorMessage(e.Code())), std::string::npos) << e.Message();
  }
  // Even with log text given, a failed start leaves no log file.
  EXPECT_FALSE(Exists(appFolder_ + PathDelim + "log" + PathDelim + "kiv-launcher.log"));
}

TEST_F(ClientProcessTest, LogFolderThatCannotBeCreatedRaisesBeforeStarting) {
  // A plain file named "log" makes the log folder impossible to create.
  std::ofstream(Utf8Path(appFolder_ + PathDelim + "log")) << "a file where the folder should be";
  EXPECT_THROW(RunApplication(client_, EchoOption(), "log/kiv-launcher.log"), EOSError);
  // No echo file means the error came before the client was started.
  EXPECT_FALSE(Exists(echo_)) << "the client was not started";
}

TEST_F(ClientProcessTest, LogThatCannotBeOpenedRaisesAndTheClientRunsUnblocked) {
  // A folder stands where the log file should be.
  std::filesystem::create_directories(Utf8Path(appFolder_ + PathDelim + "log" + PathDelim + "kiv.log"));
  // Opening the log fails because its path is a folder, yet the client still writes 1.1 MB. The
  // echo is written only after that output, so it appears only if the pipes keep being drained.
  EXPECT_THROW(RunApplication(client_, "--kiv-stderr=100000 --kiv-stdout=1000000 " + EchoOption(), "log/kiv.log"),
               EOSError);
  // The echo comes after the output: it appears only if the client is not held up.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Exists(echo_) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(Exists(echo_));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let it close its files
}

}  // namespace
}  // namespace kiv
