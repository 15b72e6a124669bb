#pragma once
// The full path of the running executable.

#include <string>

namespace kiv {

// GetModuleFileNameW of the process (Windows) or /proc/self/exe (Linux), as
// UTF-8; or the path set by SetModuleFileNameForTesting.
std::string ModuleFileName();

// Test seam: makes ModuleFileName() return `path` (for instance a fixture
// package); an empty path restores the real one.
void SetModuleFileNameForTesting(const std::string& path);

}  // namespace kiv
