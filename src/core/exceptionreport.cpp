/*
 * Turns an exception into a failure report and shows it before the process ends.
 * ExceptionReportText takes class, message and addresses from a kiv::Exception, or type name and
 * what() from any other exception. BuildExceptionReport lays these out, and AdjustLineBreaks makes
 * every break CR LF. ShowExceptionReport writes the result to standard error and a message box,
 * then exits with status 0.
 */
#include "core/exceptionreport.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "core/resources.h"
#include "gui/dialogs.h"
#include "platform/exception.h"

namespace kiv {
namespace {

std::string AddressText(std::uintptr_t address) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text(sizeof(std::uintptr_t) * 2, '0');
  // Fills from the last digit backwards, one nibble per digit, so on a 64-bit build 0x1A0 becomes
  // "00000000000001A0".
  for (std::size_t i = text.size(); i-- > 0; address >>= 4) text[i] = digits[address & 0xF];
  return text;
}

std::string TypeName(const std::exception& error) {
  const char* mangled = typeid(error).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                        &std::free);
  // When demangling fails, the mangled name stands in; the unique_ptr frees the buffer
  // __cxa_demangle allocated.
  return status == 0 && demangled ? demangled.get() : mangled;
}

}  // namespace

std::string BuildExceptionReport(const std::string& className, const std::string& message,
                                 const std::vector<std::uintptr_t>& addresses) {
  std::string report = sexceptionheading;
  report += sexceptionclass + className + "\r\n";
  report += sexceptionmessage + message;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    report += "\r\n  $";
    report += AddressText(addresses[i]);
  }
  return report;
}

std::string ExceptionReportText(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error))
    return BuildExceptionReport(own->ClassName(), own->Message(), own->StackTrace());
  return BuildExceptionReport(TypeName(error), error.what(), {});
}

std::string AdjustLineBreaks(const std::string& text) {
  std::string result;
  result.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      result += "\r\n";
      // A CR directly followed by LF is one break, so "a\r\nb" gives a single CR LF, not two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      result += "\r\n";
    } else {
      result += text[i];
    }
  }
  return result;
}

void ShowExceptionReport(const std::exception& error) {
  const std::string report = AdjustLineBreaks(ExceptionReportText(error));
  // Also on standard error, where a console or a log catches it (a GUI
  // program without one loses nothing: the write just fails).
  std::fprintf(stderr, "%s\n", report.c_str());
  std::fflush(stderr);
  ShowMessage(report);
  // End at once: nothing the caller would do after the report may run.
  std::fflush(nullptr);
  // _Exit skips atexit handlers and static destructors, which is why every open stream is flushed
  // just before it.
  std::_Exit(0);
}

}  // namespace kiv
