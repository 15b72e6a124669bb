/*
 * Cuts the first token off a Windows-style command line.
 */
#include "platform/processcommandline.h"

namespace kiv {

std::string SkipProgramName(const std::string& commandLine) {
  size_t at = 0;
  if (!commandLine.empty() && commandLine[0] == '"') {
    at = commandLine.find('"', 1);
    at = at == std::string::npos ? commandLine.size() : at + 1;
  } else {
    at = commandLine.find_first_of(" \t");
    if (at == std::string::npos) at = commandLine.size();
  }
  at = commandLine.find_first_not_of(" \t", at);
  // `"C:\a b\x.exe"  -f y` gives `-f y`. A quote that is never closed takes the whole line, which
  // leaves "".
  return at == std::string::npos ? "" : commandLine.substr(at);
}

}  // namespace kiv
