#pragma once
// Windows command lines built from argument lists, in the form the C runtime
// (and CommandLineToArgvW) splits back into the same list.

#include <string>
#include <vector>

namespace kiv {

// One argument: left as it is when it is non-empty and holds no space, tab or
// double quote; otherwise enclosed in double quotes, with each double quote
// and the backslashes before a double quote (or before the closing quote)
// escaped by backslashes.
std::string QuoteArgument(const std::string& argument);

// The program path (quoted when it holds a space or tab; a path cannot hold a
// double quote) followed by each QuoteArgument, separated by single spaces.
std::string BuildCommandLine(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace kiv
