/*
 * Gives the path of the running executable from /proc/self/exe, unless a test has set an override
 * path, which then takes precedence.
 */
#include "platform/modulefile.h"

#include <unistd.h>

#include <vector>

#include "platform/oserror.h"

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
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) RaiseLastOSError("Cannot read /proc/self/exe");
    // readlink neither terminates nor reports truncation, so a result that fills the buffer may be
    // cut; the buffer is doubled and read again.
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace kiv
