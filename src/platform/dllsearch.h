#pragma once
// Where the process may load DLLs from. A program run from a folder that other
// people can write to (a setup program in Downloads) must not load a DLL that
// lies beside it.

namespace kiv {

// Limits the DLL search of the process to the system folder (Windows:
// SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)): neither the
// executable's folder nor the current directory is searched afterwards. The
// executables delay-load every DLL outside Windows' known DLLs, so this must
// run first thing in main, before anything calls into one of them. Nothing to
// do on other systems.
void RestrictDllSearchToSystem() noexcept;

}  // namespace kiv
