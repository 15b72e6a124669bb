#pragma once
// File facts on Windows, shared by the single-file reading and the folder
// listing. Only code under platform/windows includes this.

#include <windows.h>

#include <cstdint>

#include "platform/fileidentity.h"

namespace kiv {

inline std::int64_t FileTimeValue(const LARGE_INTEGER& time) { return static_cast<std::int64_t>(time.QuadPart); }

// The journal number of an open file (any access, attributes only suffice).
TChangeStamp JournalNumber(HANDLE file, std::uint64_t& usn);

}  // namespace kiv
