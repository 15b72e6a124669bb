#include "platform/elevation.h"

#include <unistd.h>

#include "platform/childprocess.h"

namespace kiv {

bool IsProcessElevated() { return geteuid() == 0; }

std::int32_t RunElevated(const std::string& executable, const std::vector<std::string>& arguments) {
  std::unique_ptr<TChildProcess> child;
  if (IsProcessElevated()) {
    child = TChildProcess::Start(executable, arguments, TChildOutput::Inherit);
  } else {
    std::vector<std::string> pkexecArguments{executable};
    pkexecArguments.insert(pkexecArguments.end(), arguments.begin(), arguments.end());
    child = TChildProcess::Start("/usr/bin/pkexec", pkexecArguments, TChildOutput::Inherit);
  }
  return child->Wait();
}

}  // namespace kiv
