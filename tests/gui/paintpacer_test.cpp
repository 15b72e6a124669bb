// The paint pacer with a clock of its own: which reports are painted, and
// that the last one always reaches the window by Flush.

#include "gui/paintpacer.h"

#include <gtest/gtest.h>

#include "gui/headlessfixture.h"

namespace kiv {
namespace {

using PaintPacerTest = HeadlessTest;
using std::chrono::milliseconds;

// Reports the value i at times[i] (ms), then flushes; returns the values painted.
struct TRun {
  std::vector<int> Painted;
  std::size_t Pumps = 0;
  bool PendingBeforeFlush = false;
};

TRun Drive(const std::vector<int>& times) {
  headless::Reset();
  std::chrono::steady_clock::time_point now{};
  int state = -1;
  TRun run;
  TPaintPacer pacer([&] { run.Painted.push_back(state); });
  pacer.Clock = [&] { return now; };
  for (std::size_t i = 0; i < times.size(); ++i) {
    now = std::chrono::steady_clock::time_point{} + milliseconds(times[i]);
    state = static_cast<int>(i);
    pacer.Changed();
  }
  run.PendingBeforeFlush = pacer.Pending();
  pacer.Flush();
  EXPECT_FALSE(pacer.Pending());
  EXPECT_EQ(pacer.Paints(), run.Painted.size());
  run.Pumps = headless::ProcessMessagesCount();
  return run;
}

TEST_F(PaintPacerTest, PaintsAtMostOncePerIntervalAndFlushShowsTheLast) {
  struct TCase {
    const char* name;
    std::vector<int> times;     // ms of each report (report i carries the value i)
    std::vector<int> painted;   // values painted, Flush included
  };
  const std::vector<TCase> cases = {
      {"the first report paints at once", {5}, {0}},
      {"a burst within the interval: first at once, last by Flush", {0, 10, 20, 39}, {0, 3}},
      {"a report exactly one interval later paints", {0, 10, 40, 41, 80}, {0, 2, 4}},
      {"slow reports each paint, nothing left for Flush", {0, 100, 200}, {0, 1, 2}},
      {"a held report is painted by the next one that is due", {0, 30, 35, 90}, {0, 3}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TRun run = Drive(c.times);
    EXPECT_EQ(run.Painted, c.painted);
    // Every paint lets the window answer; a Flush with nothing waiting still does.
    const bool flushPainted = run.PendingBeforeFlush;
    EXPECT_EQ(run.Pumps, run.Painted.size() + (flushPainted ? 0 : 1));
  }
}

TEST_F(PaintPacerTest, TenThousandReportsAMillisecondApartMakeAFewHundredPaints) {
  std::vector<int> times(10000);
  for (int i = 0; i < 10000; ++i) times[static_cast<std::size_t>(i)] = i;
  const TRun run = Drive(times);
  // 0, 40, ..., 9960, then the last report by Flush.
  EXPECT_EQ(run.Painted.size(), 251u);
  EXPECT_EQ(run.Painted.back(), 9999);
  EXPECT_EQ(run.Pumps, 251u);
}

}  // namespace
}  // namespace kiv
