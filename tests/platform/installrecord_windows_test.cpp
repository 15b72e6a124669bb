// The record as other programs see it: reg.exe, in the 32-bit and 64-bit views.

#include <gtest/gtest.h>

#include <string>

#include "platform/childprocess.h"
#include "platform/installrecord.h"
#include "platform/installrecordstore.h"

namespace kiv {
namespace {

struct TRegQuery {
  std::int32_t ExitCode;
  std::string Output;
};

// reg.exe is given "HKLM" followed by the key, which already starts with a backslash. Its output
// is drained before Wait, so the child cannot block on a full pipe.
TRegQuery RegQuery(const std::string& key, const std::string& view) {
  auto child =
      TChildProcess::Start("C:\\windows\\system32\\reg.exe", {"query", "HKLM" + key, view}, TChildOutput::Pipes);
  TRegQuery result;
  child->DrainOutput([&](const char* data, std::size_t size) { result.Output.append(data, size); });
  result.ExitCode = child->Wait();
  return result;
}

TEST(InstallRecordWindowsTest, RecordLiesInThe32BitViewAsStrings) {
  const std::string program = "KivTest-RegQuery";
  testsupport::DeleteInstallRecord(program, "KivTestPublisher");
  WriteInstallDirs("C:\\First", "C:\\First App", program, "KivTestPublisher");
  // The second write lets the query below show that none of the first write's text remains.
  WriteInstallDirs("C:\\Kiv Launcher", "C:\\ProgramData\\Kiv App", program, "KivTestPublisher");
  const std::string key = InstallRecordKey(program, "KivTestPublisher");

  const TRegQuery view32 = RegQuery(key, "/reg:32");
  EXPECT_EQ(view32.ExitCode, 0) << view32.Output;
  // The search text follows reg.exe's listing layout: name, four spaces, type, four spaces, data.
  EXPECT_NE(view32.Output.find("LauncherInstallDir    REG_SZ    C:\\Kiv Launcher"), std::string::npos) << view32.Output;
  EXPECT_NE(view32.Output.find("AppInstallDir    REG_SZ    C:\\ProgramData\\Kiv App"), std::string::npos)
      << view32.Output;
  EXPECT_EQ(view32.Output.find("First"), std::string::npos) << "the second write replaces both values";

  const TRegQuery view64 = RegQuery(key, "/reg:64");
  // A failing query in the 64-bit view shows the record was written only to the 32-bit view.
  EXPECT_NE(view64.ExitCode, 0) << "the 64-bit view has no such key:\n" << view64.Output;

  testsupport::DeleteInstallRecord(program, "KivTestPublisher");
  // After the helper's delete, the 32-bit query fails too, so the key is really gone.
  EXPECT_NE(RegQuery(key, "/reg:32").ExitCode, 0);
}

}  // namespace
}  // namespace kiv
