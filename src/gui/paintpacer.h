#pragma once
// TPaintPacer keeps a window painting at a human rate while long work on the
// GUI thread reports progress far more often than anyone can read it (two
// reports per file of a check of thousands of files). The work keeps the
// state to show in its own fields and calls Changed after each report; the
// pacer runs the paint procedure (which moves that state into the controls)
// and then the application's pending messages at most once per Interval,
// always with the latest state. Between paints nothing touches the window.
//
// A report that arrives less than Interval after the last paint waits for the
// next report that finds the interval passed, or for Flush. Call Flush where
// the last state must be on screen: when the work ends, before a dialog, and
// before the window closes. While reports keep arriving the window answers
// (is moved, repainted, closed) at least once per Interval.

#include <chrono>
#include <cstddef>
#include <functional>

namespace kiv {

class TPaintPacer {
 public:
  using TClock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kInterval{40};

  explicit TPaintPacer(std::function<void()> paint);

  // The state to show changed: painted now when the last paint is at least
  // Interval old (or there was none), otherwise left pending.
  void Changed();
  // Paints what is pending, if anything, then processes the pending messages.
  void Flush();

  bool Pending() const noexcept { return pending_; }
  // Paint procedure runs since construction.
  std::size_t Paints() const noexcept { return paints_; }

  // Tests replace the clock; the interval is ~40 ms (25 paints a second).
  TClock Clock = std::chrono::steady_clock::now;
  std::chrono::milliseconds Interval = kInterval;

 private:
  void Paint();

  std::function<void()> paint_;
  std::chrono::steady_clock::time_point last_{};
  bool painted_ = false;
  bool pending_ = false;
  std::size_t paints_ = 0;
};

}  // namespace kiv
