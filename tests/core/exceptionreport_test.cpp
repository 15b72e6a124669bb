/*
 * Checks the exception report text. It is a fixed header, the class name, the message, then one "
 * $" line per stack address, joined by CRLF with no final break. ExceptionReportText builds it
 * from a caught exception; a std::runtime_error is named by its standard type and gets no
 * addresses. The death test runs ShowExceptionReport with a headless dialog handler that echoes
 * the box's text to stderr.
 */
#include "core/exceptionreport.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/embeddedunzipper.h"
#include "gui/headless/dialogscript.h"

namespace kiv {
namespace {

TEST(ExceptionReport, TextLayout) {
  const std::vector<std::uintptr_t> addresses = {0x4A2B3C, 0x1, 0xABCDEF};
  // Each address is upper-case hex zero-padded to two digits per pointer byte; 0x4A2B3C has six
  // digits, so 64-bit pointers pad with 10 zeros.
  const std::string pad = std::string(sizeof(std::uintptr_t) * 2 - 6, '0');
  EXPECT_EQ(BuildExceptionReport("EZipError", "Embedded ZIP file not Found", addresses),
            "Program exception! \r\nStacktrace:\r\n\r\nException class: EZipError\r\n"
            "Message: Embedded ZIP file not Found\r\n"
            "  $" +
                pad + "4A2B3C\r\n  $" + std::string(sizeof(std::uintptr_t) * 2 - 1, '0') + "1\r\n  $" + pad + "ABCDEF");
  // With no addresses and an empty message, the report ends right after "Message: ".
  EXPECT_EQ(BuildExceptionReport("Exception", "", {}),
            "Program exception! \r\nStacktrace:\r\n\r\nException class: Exception\r\nMessage: ");
}

TEST(ExceptionReport, AddressesUseThePointerWidth) {
  const std::string report = BuildExceptionReport("E", "m", {~std::uintptr_t{0}});
  const std::string line = report.substr(report.rfind("\r\n") + 2);
  // An all-ones address fills the width: 16 F's with 8-byte pointers.
  EXPECT_EQ(line, "  $" + std::string(sizeof(void*) * 2, 'F'));
}

TEST(ExceptionReport, OfARaisedException) {
  try {
    throw EZipError("Embedded ZIP file not Found");
  } catch (const std::exception& e) {
    const std::string report = ExceptionReportText(e);
    EXPECT_EQ(report.rfind("Program exception! \r\nStacktrace:\r\n\r\nException class: EZipError\r\n"
                           "Message: Embedded ZIP file not Found\r\n  $",
                           0),
              0u)
        << report;
  }
  const std::runtime_error foreign("boom");
  EXPECT_EQ(ExceptionReportText(foreign),
            "Program exception! \r\nStacktrace:\r\n\r\nException class: std::runtime_error\r\nMessage: boom");
}

TEST(ExceptionReport, LineBreaksBecomeCrLf) {
  // "\n", "\r" and "\r\n" each become one CRLF, but "\n\r" counts as two breaks.
  EXPECT_EQ(AdjustLineBreaks("a\nb\rc\r\nd\n\re"), "a\r\nb\r\nc\r\nd\r\n\r\ne");
  EXPECT_EQ(AdjustLineBreaks(""), "");
}

TEST(ExceptionReportDeathTest, ShowsTheReportAndEndsWithStatusZero) {
  // The threadsafe style re-runs the test binary for the child rather than forking the running
  // process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child would end with 3 if ShowExceptionReport returned, so exit status 0 shows it ends the
  // process itself after the box. The expected text shows the message's "\n" turned into CRLF.
  EXPECT_EXIT(
      {
        headless::ResetDialogs();
        headless::SetDialogHandler([](const headless::TShownDialog& shown) {
          // Echo what the message box shows, so the parent can check it.
          std::fprintf(stderr, "[box]%s[/box]", shown.Text.c_str());
          return mrOk;
        });
        try {
          throw EZipError("line one\nline two");
        } catch (const std::exception& e) {
          ShowExceptionReport(e);
        }
        std::fprintf(stderr, "returned");
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0),
      "\\[box\\]Program exception! \r\nStacktrace:\r\n\r\nException class: EZipError\r\n"
      "Message: line one\r\nline two\r\n  \\$");
}

}  // namespace
}  // namespace kiv
