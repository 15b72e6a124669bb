#pragma once
// Work the user did not ask for and must not feel: the calling thread's
// processor and disk priority lowered for as long as the object lives.
//
// Windows: SetThreadPriority(THREAD_MODE_BACKGROUND_BEGIN), which lowers the
// thread's scheduling, disk and memory priority together, undone by
// THREAD_MODE_BACKGROUND_END. POSIX (Linux): the thread's nice value set to
// kBackgroundNice and its disk class to "idle" (ioprio_set); an ordinary
// user may not raise them again, so the object is meant for a thread that
// ends with it. Threads the thread starts inherit the POSIX settings, not
// the Windows mode. Failures are ignored: the work is the same at normal
// priority.

namespace kiv {

class TBackgroundPriority {
 public:
  static constexpr int kBackgroundNice = 19;
  TBackgroundPriority();
  ~TBackgroundPriority();
  TBackgroundPriority(const TBackgroundPriority&) = delete;
  TBackgroundPriority& operator=(const TBackgroundPriority&) = delete;

  // True when the system took the lowered priority.
  bool Lowered() const noexcept { return lowered_; }

 private:
  bool lowered_ = false;
};

}  // namespace kiv
