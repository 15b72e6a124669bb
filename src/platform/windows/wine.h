#pragma once
// Whether the program runs under Wine, for the few places where Wine's file
// calls do something else than Windows' and a safe way around is needed.
// Only code under platform/windows includes this.

namespace kiv {

// True when ntdll is Wine's (it exports wine_get_version).
bool RunningUnderWine();

}  // namespace kiv
