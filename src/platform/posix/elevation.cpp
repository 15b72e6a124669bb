/*
 * Runs a program with root rights and waits for its exit code. It starts the program directly when
 * the effective user is already root, and otherwise through pkexec. A parameter line is first
 * split into arguments.
 */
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
    // pkexec takes the program as its first argument, followed by the program's own arguments.
    std::vector<std::string> pkexecArguments{executable};
    pkexecArguments.insert(pkexecArguments.end(), arguments.begin(), arguments.end());
    child = TChildProcess::Start("/usr/bin/pkexec", pkexecArguments, TChildOutput::Inherit);
  }
  return child->Wait();
}

std::int32_t RunElevatedLine(const std::string& executable, const std::string& parameters) {
  std::vector<std::string> arguments;
  size_t at = 0;
  // Splits on spaces and tabs only, with no quoting: `-a  "b c"` gives -a, "b and c"; runs of
  // blanks yield no empty argument.
  while ((at = parameters.find_first_not_of(" \t", at)) != std::string::npos) {
    const size_t end = parameters.find_first_of(" \t", at);
    arguments.push_back(parameters.substr(at, end == std::string::npos ? std::string::npos : end - at));
    // When end is npos, the next search starts at npos, finds nothing and ends the loop.
    at = end;
  }
  return RunElevated(executable, arguments);
}

}  // namespace kiv
