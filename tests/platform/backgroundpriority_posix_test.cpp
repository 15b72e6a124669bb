// The background priority on Linux: the thread that asks for it runs at nice
// 19 in the idle disk class, and the rest of the process keeps its own.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

#include "platform/backgroundpriority.h"

namespace kiv {
namespace {

struct TThreadPriority {
  int Nice = 0;
  long DiskClass = -1;
};

TThreadPriority PriorityOf(pid_t thread) {
  TThreadPriority priority;
  errno = 0;
  priority.Nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
  const long value = syscall(SYS_ioprio_get, 1, thread);
  priority.DiskClass = value < 0 ? -1 : value >> 13;
  return priority;
}

TEST(BackgroundPriority, LowersTheCallingThreadOnly) {
  const auto main = static_cast<pid_t>(syscall(SYS_gettid));
  const TThreadPriority before = PriorityOf(main);
  TThreadPriority lowered, sibling;
  bool took = false;
  std::thread worker([&] {
    const TBackgroundPriority priority;
    took = priority.Lowered();
    lowered = PriorityOf(static_cast<pid_t>(syscall(SYS_gettid)));
    // A thread it starts works at the same priority (the downloads of a background fetch).
    std::thread([&] { sibling = PriorityOf(static_cast<pid_t>(syscall(SYS_gettid))); }).join();
  });
  worker.join();

  EXPECT_TRUE(took);
  EXPECT_EQ(lowered.Nice, TBackgroundPriority::kBackgroundNice);
  EXPECT_EQ(lowered.DiskClass, 3) << "the idle class";
  EXPECT_EQ(sibling.Nice, TBackgroundPriority::kBackgroundNice);
  EXPECT_EQ(sibling.DiskClass, 3);
  const TThreadPriority after = PriorityOf(main);
  EXPECT_EQ(after.Nice, before.Nice) << "the process's other threads keep theirs";
  EXPECT_EQ(after.DiskClass, before.DiskClass);
}

}  // namespace
}  // namespace kiv
