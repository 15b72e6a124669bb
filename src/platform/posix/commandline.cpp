#include "platform/commandline.h"

namespace kiv {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void SetBinaryStandardOutput() {}  // output takes bytes unchanged already

}  // namespace kiv
