// The order in which an update reaches the disk, read from a trace of the
// system calls of a real synchronisation (strace): staged files made durable
// before the journal that names them, the journal before the first rename,
// the renames before the journal says "done", and only then the old files
// deleted. A power cut between any two of them leaves a journal that tells
// the truth about what is on the disk.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/childprocess.h"
#include "platform/fileops.h"
#include "platform/fileretry.h"
#include "platform/paths.h"
#include "publisher.h"
#include "servedsync.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

using testsupport::Env;
using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr char kStrace[] = "/usr/bin/strace";

struct TCall {
  std::string Name;    // fsync, renameat2, unlinkat...
  std::string Path;    // what fsync flushed; the source of a rename; what was unlinked
  std::string Target;  // the target of a rename
};

// "<fd</path>>, \"name\"" pairs of renameat/unlinkat, or the path of an fsync.
std::vector<TCall> ReadTrace(const std::string& text) {
  static const std::regex fsyncLine(R"re((fsync|fdatasync)\(\d+<([^>]*)>\) = 0)re");
  static const std::regex renameLine(
      R"re((renameat2?)\((?:\d+<([^>]*)>|AT_FDCWD), "([^"]*)", (?:\d+<([^>]*)>|AT_FDCWD), "([^"]*)"(?:, \w+)?\) = 0)re");
  static const std::regex unlinkLine(R"re(unlinkat\((?:\d+<([^>]*)>|AT_FDCWD), "([^"]*)", \w+\) = 0)re");
  std::vector<TCall> calls;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(begin, end - begin);
    begin = end + 1;
    std::smatch match;
    if (std::regex_search(line, match, fsyncLine)) {
      calls.push_back({"fsync", match[2], ""});
    } else if (std::regex_search(line, match, renameLine)) {
      calls.push_back({"rename", JoinPath(match[2], match[3]), JoinPath(match[4], match[5])});
    } else if (std::regex_search(line, match, unlinkLine)) {
      calls.push_back({"unlink", JoinPath(match[1], match[2]), ""});
    }
  }
  return calls;
}

bool Below(const std::string& path, const std::string& folder) { return path.rfind(folder + "/", 0) == 0; }

class DurableOrderTest : public ServedSyncTest {
 protected:
  DurableOrderTest() : ServedSyncTest("durable") {}
};

TEST_F(DurableOrderTest, StagedFilesJournalRenamesDoneThenDeletions) {
  if (PathDelim == '\\') GTEST_SKIP() << "traced natively; the Windows calls are the same steps by construction";
  if (!FileExists(kStrace)) GTEST_SKIP() << "strace is not installed (scripts/setup.sh installs it)";
  WriteFile(serverDir, "a.txt", "a 1");
  WriteFile(serverDir, "kept.txt", "kept");
  WriteFile(serverDir, "lib/c-1.0.jar", "c 1");
  WriteFile(serverDir, "gone.txt", "gone");
  TPublishOptions options;
  options.ReleaseDir = serverDir;
  Publish(options);
  sync.Synchronize(baseURL, {}, localDir, proxy, "");
  // The next release: one file replaced, one renamed, one removed, one added
  // in a new folder.
  WriteFile(serverDir, "a.txt", "a 2");
  ASSERT_TRUE(DeleteFileRetrying(JoinPath(serverDir, "lib/c-1.0.jar"), 0));
  ASSERT_TRUE(DeleteFileRetrying(JoinPath(serverDir, "gone.txt"), 0));
  WriteFile(serverDir, "lib/c-2.0.jar", "c 2");
  WriteFile(serverDir, "n/new.txt", "new");
  Publish(options);

  const std::string trace = JoinPath(local.Utf8(), "trace.txt");
  const std::string helper = testsupport::SyncHelperPath();
  // A sanitizer build's leak check stops the process through ptrace, which
  // strace holds already: it is left out for the traced run.
  const std::string asanOptions = Env("ASAN_OPTIONS");
  auto child = TChildProcess::Start(kStrace,
                                    {"-f", "-qq", "-y", "-o", trace, "-E",
                                     "ASAN_OPTIONS=" + asanOptions + (asanOptions.empty() ? "" : ":") + "detect_leaks=0",
                                     "-e",
                                     "trace=fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat", helper,
                                     baseURL, localDir},
                                    TChildOutput::Discard);
  ASSERT_EQ(child->Wait(), 0);
  ASSERT_EQ(ReadFile(localDir, "lib/c-2.0.jar"), "c 2");
  ASSERT_FALSE(FileExists(JoinPath(localDir, "lib/c-1.0.jar")));

  const std::vector<TCall> calls = ReadTrace(ReadFile(trace));
  const std::string journal = JoinPath(localDir, ".kivplacement");
  const std::string staging = JoinPath(localDir, ".kivstaging");
  const std::string staged = JoinPath(staging, "new");
  const std::string aside = JoinPath(localDir, ".kivstaging/old");
  std::vector<std::size_t> journals;
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i].Name == "rename" && calls[i].Target == journal) journals.push_back(i);
  ASSERT_EQ(journals.size(), 2u) << "the journal written, then marked done";
  const auto flushedBefore = [&](const std::string& path, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      if (calls[i].Name == "fsync" && calls[i].Path == path) return true;
    return false;
  };
  for (const char* file : {"a.txt", "lib/c-2.0.jar", "n/new.txt"}) {
    EXPECT_TRUE(flushedBefore(JoinPath(staged, file), 0, journals[0])) << file << ": staged, not flushed";
  }
  for (const std::size_t at : journals) {
    EXPECT_TRUE(flushedBefore(calls[at].Path, 0, at)) << "journal " << at << " renamed before its data was flushed";
  }
  std::size_t firstMove = calls.size(), lastMove = 0, firstDeletion = calls.size();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const TCall& call = calls[i];
    // Into the client folder from the staging folder, or aside into it; the
    // downloads' own renames stay inside the staging folder.
    const bool placing = Below(call.Path, staged) && !Below(call.Target, staging);
    if (call.Name == "rename" && (placing || Below(call.Target, aside))) {
      firstMove = std::min(firstMove, i);
      lastMove = i;
    }
    if (call.Name == "unlink" && Below(call.Path, aside)) firstDeletion = std::min(firstDeletion, i);
  }
  ASSERT_LT(firstMove, calls.size()) << "no move traced";
  EXPECT_LT(journals[0], firstMove) << "a file moved before the journal was written";
  EXPECT_TRUE(flushedBefore(localDir, journals[0], firstMove)) << "the journal's rename not flushed before the moves";
  EXPECT_LT(lastMove, journals[1]) << "the journal said done before the last move";
  EXPECT_TRUE(flushedBefore(localDir, lastMove, journals[1])) << "the moves not flushed before the journal said done";
  EXPECT_LT(journals[1], firstDeletion) << "an old file deleted before the new release was whole";
}

}  // namespace
}  // namespace kiv
