#include "platform/backgroundpriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kiv {

namespace {

// linux/ioprio.h: the "idle" class is served only when no other process
// wants the disk.
constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioClassIdle = 3;
constexpr int kIoprioClassShift = 13;
#ifdef SYS_ioprio_set
constexpr long kIoprioSet = SYS_ioprio_set;
#else
constexpr long kIoprioSet = -1;  // a system without disk classes
#endif

bool LowerDiskPriority(pid_t thread) {
  if (kIoprioSet < 0) return false;
  return syscall(kIoprioSet, kIoprioWhoProcess, thread, kIoprioClassIdle << kIoprioClassShift) == 0;
}

}  // namespace

TBackgroundPriority::TBackgroundPriority() {
  Enter();
  // On Linux a thread's id names that thread alone to setpriority and ioprio_set.
  const auto thread = static_cast<pid_t>(syscall(SYS_gettid));
  const bool cpu = setpriority(PRIO_PROCESS, static_cast<id_t>(thread), kBackgroundNice) == 0;
  const bool disk = LowerDiskPriority(thread);
  lowered_ = cpu && disk;
}

TBackgroundPriority::~TBackgroundPriority() { Leave(); }

}  // namespace kiv
