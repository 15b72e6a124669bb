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
// the Windows mode: a thread that work in the background starts is started
// through StartThreadAtOwnPriority, which lowers the new one too. Failures
// are ignored: the work is the same at normal priority.

#include <functional>
#include <thread>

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

  // Whether the calling thread runs under an object of this class (taken
  // by the system or not: a thread it starts asks for the same).
  static bool InEffect() noexcept;

 private:
  // Counts the objects alive on the calling thread (InEffect).
  static void Enter() noexcept;
  static void Leave() noexcept;

  bool lowered_ = false;
};

// A thread running `body` at the priority of the calling thread: under a
// TBackgroundPriority of its own when the caller runs under one. Raises
// std::system_error as std::thread does.
std::thread StartThreadAtOwnPriority(std::function<void()> body);

}  // namespace kiv
