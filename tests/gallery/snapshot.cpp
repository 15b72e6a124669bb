#include "gallery/snapshot.h"

#include <windows.h>

#include <fstream>

namespace kiv::gallery {
namespace {

std::wstring g_folder;
int g_ticks = 0;
bool g_reported = false;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  ++g_ticks;
  if (!g_reported) {
    HWND window = GetActiveWindow();
    // A few ticks after the window became active, so it has painted itself.
    if (!window || !IsWindowVisible(window)) return;
    // Without a window manager nobody gives the window the foreground; the
    // screenshot should show an active caption, as a user would see it.
    if (GetForegroundWindow() != window) SetForegroundWindow(window);
    if (g_ticks < 6) return;
    RECT rect;
    GetWindowRect(window, &rect);
    const std::wstring temp = g_folder + L"/rect.tmp";
    {
      std::ofstream out(temp.c_str());
      out << rect.left << ' ' << rect.top << ' ' << rect.right << ' ' << rect.bottom << '\n';
    }
    MoveFileExW(temp.c_str(), (g_folder + L"/rect.txt").c_str(), MOVEFILE_REPLACE_EXISTING);
    g_reported = true;
    return;
  }
  if (Exists(g_folder + L"/done") || g_ticks > 600) ExitProcess(0);
}

}  // namespace

void StartSnapshotTimer(const std::wstring& stateFolder) {
  if (stateFolder.empty()) return;
  g_folder = stateFolder;
  SetTimer(nullptr, 0, 100, Tick);
}

}  // namespace kiv::gallery
