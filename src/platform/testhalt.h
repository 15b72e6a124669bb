#pragma once
// Points where a test of the real executable stops the process as a kill
// would, to show that every cut of a multi-step change leaves something that
// starts: the process ends at once (no unwinding, no handler, exit status
// kTestHaltStatus) when the environment variable KIV_TEST_HALT names the
// point. Unset, nothing happens. Only in builds with the CMake option
// KIV_TEST_HALTS (on by default, for the test builds); the shipped build
// turns it off and compiles testhalt/none.cpp, which never reads the
// environment.

namespace kiv {

inline constexpr int kTestHaltStatus = 86;

void HaltHereForTesting(const char* point);

// In the same builds: the timing of the check while the client runs that a
// test of the real executable asks for, KIV_TEST_BACKGROUND_TIMING="<first
// delay>,<interval>" in milliseconds, so that a scenario need not wait the
// minutes a publisher sets. False when unset or malformed, and always in
// the shipped build.
bool BackgroundTimingForTesting(unsigned& firstDelayMs, unsigned& intervalMs);

}  // namespace kiv
