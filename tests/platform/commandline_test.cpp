#include "platform/commandline.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(CommandLineTest, QuotesOnlyWhatTheRuntimeWouldSplitOrDrop) {
  struct Case {
    const char* argument;
    const char* quoted;
  };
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
  EXPECT_EQ(BuildCommandLine("C:\\Program Files\\KIV\\kiv-cliente.exe", {"treinamento", "http://a/", "C:\\x y"}),
            "\"C:\\Program Files\\KIV\\kiv-cliente.exe\" treinamento http://a/ \"C:\\x y\"");
}

}  // namespace
}  // namespace kiv
