/*
 * Rebuilds this process's arguments from /proc/self/cmdline, where each one ends in a NUL byte,
 * and joins them quoted into one line.
 */
#include "platform/processcommandline.h"

#include <fstream>
#include <iterator>

#include "platform/commandline.h"

namespace kiv {

std::vector<std::string> ProcessArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  size_t start = all.find('\0');  // skips the program
  // Each pass starts at a NUL and takes the text up to the next one; for "prog\0a\0b\0" it yields
  // "a" and "b", and it stops at the final NUL.
  while (start != std::string::npos && start + 1 < all.size()) {
    const size_t end = all.find('\0', start + 1);
    arguments.push_back(all.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1));
    start = end;
  }
  return arguments;
}

std::string ProcessArgumentsLine() {
  std::string line;
  for (const std::string& argument : ProcessArguments()) {
    if (!line.empty()) line += ' ';
    // Arguments are joined with single spaces, each passed through QuoteArgument.
    line += QuoteArgument(argument);
  }
  return line;
}

}  // namespace kiv
