/*
 * Checks QuoteArgument and BuildCommandLine against the command-line quoting rules, then sends a
 * list through a real child that reads it back with ProgramArguments. An argument is quoted only
 * when empty or when it holds a space, a tab or a quote.
 */
#include "platform/commandline.h"

#include <gtest/gtest.h>

#include "platform/childprocess.h"
#include "platform/fspath.h"
#include "platform/nativepath.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

TEST(CommandLineTest, QuotesOnlyWhatTheRuntimeWouldSplitOrDrop) {
  struct Case {
    const char* argument;
    const char* quoted;
  };
  // Backslashes stay as they are unless a quote follows. "C:\no\space\" needs no quotes, but
  // "C:\dir with space\" gets its trailing backslash doubled so it cannot escape the closing
  // quote. In a\\"b the two backslashes before the quote become four, and the quote adds one of
  // its own: five in all.
  const Case cases[] = {
      {"treinamento", "treinamento"},
      {"http://host/app/", "http://host/app/"},
      {"C:\\Program Files\\KIV", "\"C:\\Program Files\\KIV\""},
      {"a\tb", "\"a\tb\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"x\"y", "\"x\\\"y\""},
      {"C:\\dir with space\\", "\"C:\\dir with space\\\\\""},
      {"C:\\no\\space\\", "C:\\no\\space\\"},
      {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteArgument(c.argument), c.quoted) << c.argument;
}

TEST(CommandLineTest, ProgramFollowedByArgumentsWithOneSpaceEach) {
  EXPECT_EQ(BuildCommandLine("C:\\KIV\\app\\kiv-cliente.exe", {}), "C:\\KIV\\app\\kiv-cliente.exe");
  // Arguments join with one space each, and the program path is quoted by the same rule as any
  // argument.
  EXPECT_EQ(BuildCommandLine("C:\\Program Files\\KIV\\kiv-cliente.exe", {"treinamento", "http://a/", "C:\\x y"}),
            "\"C:\\Program Files\\KIV\\kiv-cliente.exe\" treinamento http://a/ \"C:\\x y\"");
}

// A program reads back, in UTF-8, exactly the arguments it was started with:
// the round trip from QuoteArgument through the system to ProgramArguments.
TEST(CommandLineTest, ProgramArgumentsArriveWholeInUtf8) {
  // With --kiv-echo-platform, the helper writes what ProgramArguments gave it, so non-UTF-8
  // decoding on either side would show as a mismatch.
  const std::string echo = testsupport::MakeTempFolder("program-args") + PathDelim + "echo.txt";
  const std::vector<std::string> arguments = {
      "",     "C:\\Program Files\\KIV",     "say \"hi there\"", "trailing\\", "Ação ünïcode 日本",
      "a\tb", "--kiv-echo-platform=" + echo};
  auto child = TChildProcess::Start(testsupport::ClientHelperPath(), arguments, TChildOutput::Discard);
  ASSERT_EQ(child->Wait(), 0);
  EXPECT_EQ(testsupport::ReadClientHelperEcho(echo), testsupport::ClientHelperEcho(arguments));
}

}  // namespace
}  // namespace kiv
