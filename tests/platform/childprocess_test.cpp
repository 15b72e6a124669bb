/*
 * Starts the client helper through TChildProcess and checks each thing a launcher relies on.
 * Arguments must arrive byte for byte, as read back from the helper's echo file. Both output pipes
 * must be drained to the end in either order, even when the sink throws or a grandchild keeps the
 * pipes open. Exit codes must come back signed, a missing program must raise EOSError with the
 * system's number and text, a dropped owner must leave its child running, and the child must
 * inherit no handle beyond its standard ones.
 */
#include "platform/childprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/fspath.h"
#include "platform/nativepath.h"
#include "platform/oserror.h"
#include "platform/processlist.h"
#include "support/testsupport.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace kiv {
namespace {

using testsupport::ClientHelperFillerCount;

// The list mixes what a command line could split or drop: an empty argument, spaces, embedded
// quotes, trailing backslashes, non-ASCII text and a tab. The last argument makes the helper write
// what it received to `echo`, compared with ClientHelperEcho of the same list.
TEST(ChildProcessTest, ArgumentsArriveWhole) {
  const std::string echo = testsupport::MakeTempFolder("args") + PathDelim + "echo.txt";
  const std::vector<std::string> arguments = {
      "treinamento",      "C:\\Program Files\\KIV", "",     "say \"hi there\"",  "trailing\\",
      "dir with space\\", "Ação ünïcode",           "a\tb", "--kiv-echo=" + echo};
  auto child = TChildProcess::Start(testsupport::ClientHelperPath(), arguments, TChildOutput::Discard);
  ASSERT_EQ(child->Wait(), 0);
  EXPECT_EQ(testsupport::ReadClientHelperEcho(echo), testsupport::ClientHelperEcho(arguments));
}

TEST(ChildProcessTest, BothStreamsAreDrainedWhicheverFillsFirst) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    long long out, err;
  };
  // Each stream's size is far past a pipe's buffer, so a drain that read one stream to its end
  // before the other would leave the child blocked writing the other; "error first" and "output
  // first" catch either order.
  const Case cases[] = {
      {"error first", {"--kiv-stderr=6000000", "--kiv-stdout=300000"}, 300000, 6000000},
      {"output first", {"--kiv-stdout=5000000", "--kiv-stderr=200000"}, 5000000, 200000},
      {"error only", {"--kiv-stderr=4194304"}, 0, 4194304},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto child = TChildProcess::Start(testsupport::ClientHelperPath(), c.arguments, TChildOutput::Pipes);
    std::string all;
    std::size_t largest = 0;
    child->DrainOutput([&](const char* data, std::size_t size) {
      all.append(data, size);
      largest = std::max(largest, size);
    });
    EXPECT_EQ(child->Wait(), 0);
    std::string echoLines;
    for (const std::string& argument : c.arguments) echoLines += "ARG " + argument + "\n";
    // Every requested byte counts once, plus one "ARG <argument>\n" line per argument: for "error
    // only" that is 25 + 4194304 = 4194329 bytes.
    EXPECT_EQ(all.size(), echoLines.size() + c.out + c.err);
    EXPECT_EQ(std::count(all.begin(), all.end(), '*'), ClientHelperFillerCount(c.out));
    EXPECT_EQ(std::count(all.begin(), all.end(), '#'), ClientHelperFillerCount(c.err));
    // However much is waiting, DrainOutput hands data on in pieces of at most kChildOutputChunk.
    EXPECT_LE(largest, kChildOutputChunk);
  }
}

TEST(ChildProcessTest, ExitCodeIsSigned) {
  struct Case {
    int requested;
    std::int32_t reported;
  };
#ifdef _WIN32
  // On Windows the whole 32-bit code comes back, sign included. Under POSIX only the low 8 bits
  // survive: -1 reads 255, -3 reads 253, and 300 reads 300 - 256 = 44.
  const Case cases[] = {{0, 0}, {2, 2}, {-1, -1}, {-1073741819, -1073741819}, {300, 300}};
#else
  // A POSIX exit status keeps 8 bits.
  const Case cases[] = {{0, 0}, {2, 2}, {-1, 255}, {-3, 253}, {300, 44}};
#endif
  for (const Case& c : cases) {
    auto child = TChildProcess::Start(testsupport::ClientHelperPath(), {"--kiv-exit=" + std::to_string(c.requested)},
                                      TChildOutput::Discard);
    EXPECT_EQ(child->Wait(), c.reported) << c.requested;
  }
}

TEST(ChildProcessTest, MissingProgramRaisesWithTheSystemsNumberAndText) {
  const std::string missing = testsupport::MakeTempFolder("missing") + PathDelim + "no-such-client.exe";
  // The failure is checked under all three output modes, since each sets up the child's handles
  // before the start.
  for (const TChildOutput output : {TChildOutput::Inherit, TChildOutput::Pipes, TChildOutput::Discard}) {
    try {
      TChildProcess::Start(missing, {}, output);
      FAIL() << "no exception";
    } catch (const EOSError& e) {
#ifdef _WIN32
      EXPECT_TRUE(e.Code() == 2 || e.Code() == 3) << e.Code();  // file or path not found
#else
      EXPECT_EQ(e.Code(), 2u);  // ENOENT
#endif
      // The message must carry the path, the system's own text for the code, and the code in
      // parentheses, e.g. "(2)".
      EXPECT_NE(e.Message().find(missing), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find(SystemErrorMessage(e.Code())), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("(" + std::to_string(e.Code()) + ")"), std::string::npos) << e.Message();
    }
  }
}

// The sink throws on its first piece and is never called again. The drain still has to run to the
// end before passing the exception on; otherwise the helper could stall on a full pipe with 3 MB
// of error output left, and never reach exit code 7.
TEST(ChildProcessTest, FailingSinkStillDrainsToTheEnd) {
  auto child = TChildProcess::Start(testsupport::ClientHelperPath(), {"--kiv-stderr=3000000", "--kiv-exit=7"},
                                    TChildOutput::Pipes);
  int calls = 0;
  EXPECT_THROW(child->DrainOutput([&](const char*, std::size_t) {
    ++calls;
    throw std::runtime_error("disk full");
  }),
               std::runtime_error);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(child->Wait(), 7) << "the client ran to its end";
}

TEST(ChildProcessTest, DrainEndsSoonAfterTheChildThoughAProcessItStartedHoldsThePipes) {
  // The grandchild inherits the pipes and sleeps 15 s; the child exits at once.
  auto child = TChildProcess::Start(testsupport::ClientHelperPath(),
                                    {"--kiv-spawn=15000", "--kiv-stdout=100", "--kiv-exit=2"}, TChildOutput::Pipes);
  const auto start = std::chrono::steady_clock::now();
  std::string all;
  // The 500 ms bounds how long the drain keeps reading once the child itself has ended. Without
  // it, the drain would wait for the grandchild's copies of the write ends, 15 s later.
  child->DrainOutput([&](const char* data, std::size_t size) { all.append(data, size); },
                     std::chrono::milliseconds(500));
  EXPECT_EQ(child->Wait(), 2);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "waited for the grandchild";
  // The child's own output still arrives whole: its three ARG lines first, then the filler for 100
  // bytes.
  EXPECT_EQ(all.rfind("ARG --kiv-spawn=15000\nARG --kiv-stdout=100\nARG --kiv-exit=2\n", 0), 0u) << all;
  EXPECT_EQ(std::count(all.begin(), all.end(), '*'), ClientHelperFillerCount(100))
      << "what the child wrote before its end";
}

TEST(ChildProcessTest, DestroyingLeavesARunningChildRunning) {
  // Not with pipes: what the child writes to them after they close may end it
  // (SIGPIPE), as the header says.
  for (const TChildOutput output : {TChildOutput::Inherit, TChildOutput::Discard}) {
    SCOPED_TRACE(static_cast<int>(output));
    // The child writes the file only after it has outlived its owner.
    const std::string echo = testsupport::MakeTempFolder("outlive") + PathDelim + "echo.txt";
    // reset() destroys the owner at once, while the helper is still in its 1 s sleep, so the echo
    // file appears only if the process outlived its owner.
    TChildProcess::Start(testsupport::ClientHelperPath(), {"--kiv-sleep=1000", "--kiv-echo=" + echo}, output).reset();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (testsupport::ReadFile(echo).find("CWD=") == std::string::npos && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(testsupport::ReadFile(echo).find("CWD="), std::string::npos) << "the child was ended with its owner";
  }
}

// A pipe whose write end any child could inherit: the test's own, standing
// for a file or socket that the launcher holds.
class InheritablePipe {
 public:
  // Both ends are created inheritable, so only Start's own handling can keep the write end out of
  // the child.
  InheritablePipe() {
#ifdef _WIN32
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    EXPECT_TRUE(CreatePipe(&read_, &write_, &inheritable, 0));
#else
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);  // no close-on-exec
    read_ = fds[0];
    write_ = fds[1];
#endif
  }
  ~InheritablePipe() {
    CloseWrite();
#ifdef _WIN32
    CloseHandle(read_);
#else
    close(read_);
#endif
  }
  // After this call, a copy held by a child is the only thing keeping the pipe open. The call is
  // harmless twice, since the destructor calls it again.
  void CloseWrite() {
#ifdef _WIN32
    if (write_) CloseHandle(write_);
    write_ = nullptr;
#else
    if (write_ >= 0) close(write_);
    write_ = -1;
#endif
  }
  // True when the pipe reports its end within `wait`: no process holds the write end any more.
  bool EndsWithin(std::chrono::milliseconds wait) {
#ifdef _WIN32
    const auto deadline = std::chrono::steady_clock::now() + wait;
    do {
      DWORD available = 0;
      // PeekNamedPipe fails with ERROR_BROKEN_PIPE once every write handle is closed; any other
      // failure counts as no end.
      if (!PeekNamedPipe(read_, nullptr, 0, nullptr, &available, nullptr)) return GetLastError() == ERROR_BROKEN_PIPE;
      Sleep(20);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
#else
    pollfd fd = {read_, POLLIN, 0};
    // poll also reports readable at end of file. A read of 0 bytes then means the end, while a
    // byte of data would mean someone wrote.
    if (poll(&fd, 1, static_cast<int>(wait.count())) != 1) return false;
    char byte;
    return ::read(read_, &byte, 1) == 0;
#endif
  }

 private:
#ifdef _WIN32
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
#else
  int read_ = -1;
  int write_ = -1;
#endif
};

// The child sleeps 15 s, so an inherited write end would keep the pipe open past the 5 s wait. The
// child is killed afterwards, so each round does not wait out its sleep.
TEST(ChildProcessTest, ChildInheritsOnlyItsStandardHandles) {
  for (const TChildOutput output : {TChildOutput::Inherit, TChildOutput::Pipes, TChildOutput::Discard}) {
    SCOPED_TRACE(static_cast<int>(output));
    InheritablePipe pipe;
    auto child = TChildProcess::Start(testsupport::ClientHelperPath(), {"--kiv-sleep=15000"}, output);
    pipe.CloseWrite();
    EXPECT_TRUE(pipe.EndsWithin(std::chrono::seconds(5))) << "the child holds a handle it was not given";
    KillProcess(child->Id());
    child->Wait();
  }
}

}  // namespace
}  // namespace kiv
