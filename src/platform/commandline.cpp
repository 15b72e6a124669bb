/*
 * Quotes arguments into Windows command lines that the C runtime splits back unchanged.
 */
#include "platform/commandline.h"

namespace kiv {

std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  std::string out = "\"";
  size_t backslashes = 0;
  for (const char c : argument) {
    // Backslashes are counted until the next character: before a double quote n of them become
    // 2n+1, the extra one escaping the quote; otherwise they stay n.
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Trailing ones are doubled so the closing quote stays unescaped.
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

std::string BuildCommandLine(const std::string& program, const std::vector<std::string>& arguments) {
  std::string line = program.find_first_of(" \t") == std::string::npos ? program : "\"" + program + "\"";
  for (const std::string& argument : arguments) line += " " + QuoteArgument(argument);
  return line;
}

}  // namespace kiv
