#pragma once
// The report shown when the configuration cannot be loaded: the exception's
// class, message and the code addresses of the failure.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace kiv {

// The report text, lines joined with CR LF and no line break after the last:
//   "Program exception! ", "Stacktrace:", "", "Exception class: <class>",
//   "Message: <message>", then one line "  $<address>" per address, the raising
//   address first. Addresses have as many upper-case hex digits as the build's
//   pointers (8 or 16), with leading zeros.
std::string BuildExceptionReport(const std::string& className, const std::string& message,
                                 const std::vector<std::uintptr_t>& addresses);

// The report of an exception object: class name, message and captured stack of
// a kiv::Exception; for any other exception its type name and what().
std::string ExceptionReportText(const std::exception& error);

// Every CR, LF and CR LF becomes CR LF.
std::string AdjustLineBreaks(const std::string& text);

// Shows the report in a plain message box (ShowMessage) and ends the process
// with exit status 0 once the box is closed. Does not return.
[[noreturn]] void ShowExceptionReport(const std::exception& error);

}  // namespace kiv
