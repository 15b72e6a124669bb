/*
 * Gives the path of the running executable, or the path a test set in its place; both functions
 * share one static override, and an empty override means none is set.
 */
#include "platform/modulefile.h"

#include <windows.h>

#include <vector>

#include "platform/oserror.h"
#include "platform/windows/wide.h"

namespace kiv {
namespace {
std::string& Override() {
  static std::string path;
  return path;
}
}  // namespace

void SetModuleFileNameForTesting(const std::string& path) { Override() = path; }

std::string ModuleFileName() {
  if (!Override().empty()) return Override();
  // Paths may exceed MAX_PATH; grow the buffer until the name fits.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) RaiseLastOSError("GetModuleFileNameW");
    // A result that fills the whole buffer may be truncated, so only a shorter one is taken; a
    // 260-wide buffer that returns 260 grows to 520 and the call is repeated.
    if (n < buffer.size()) return Narrow(std::wstring_view(buffer.data(), n));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace kiv
